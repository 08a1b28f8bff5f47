// /repair as a deployment tool and a person use it: every installed application's setup again, the suite's
// registration renewed, refused where there is no suite; and the window that shows what it repairs.

#include <gtest/gtest.h>
#include <windows.h>
// windows.h first
#include <commctrl.h>

#include <string>
#include <vector>

#include "engine/RegUnInstall.h"
#include "support/RunLogFile.h"
#include "support/SetupProgramTest.h"
#include "support/SuiteState.h"
#include "support/TestUtil.h"
#include "support/WindowDriver.h"
#include "support/WindowProbe.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

constexpr DWORD kStartMs = 30000;  // a start runs the driver installers and probes the helper service
constexpr DWORD kRunMs = 120000;

const std::wstring kRebootQuestion =
    L"Windows must be restarted for the changes to take effect.\nDo you want to restart Windows now?";

class Repair : public SetupProgramTest {};

// The damage a repair is for: an application's files gone, a shortcut deleted, the uninstaller's program
// missing, an entry that refuses repair. A plain run does not see the gone application as installed; the
// repair does (the suite key still holds it) and puts everything back.
TEST_F(Repair, PutsBackTheDeletedFilesAndRenewsTheRegistration) {
  MakeSuitePackage();
  InstallSilently();
  EndProcessesBelow(Package().Root(), 5000);
  const std::string entry = CRegUnInstall::CurrentEntryKey();
  const std::string alpha = DefaultInstallFolder() + "Alpha\\";
  ASSERT_TRUE(FileExists(alpha + "AppSetup\\AppSetup.ini"));
  ASSERT_TRUE(RemoveTree(alpha));
  ASSERT_TRUE(::DeleteFileA((SuiteShortcutFolder() + "Orvo Suite 3.lnk").c_str()));
  ASSERT_TRUE(::DeleteFileA((SuiteDataFolder() + "Setup.exe").c_str()));
  const DWORD one = 1;
  ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueA(HKEY_LOCAL_MACHINE, entry.c_str(), "NoRepair", REG_DWORD, &one, 4));

  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(Package().SetupExe(), "/repair /quiet"));
  const int code = run.WaitForExit(kRunMs);
  EXPECT_TRUE(code == 0 || code == 3010) << code;
  EXPECT_FALSE(run.ShowedWindow());
  EXPECT_TRUE(run.Boxes().empty());

  // Every installed application again, from the package, the central one first.
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Beta", "Gamma", "Keystone", "Alpha", "Beta", "Gamma"}),
            SetupsRun());
  EXPECT_TRUE(FileExists(alpha + "AppSetup\\AppSetup.ini"));
  EXPECT_TRUE(FileExists(SuiteShortcutFolder() + "Orvo Suite 3.lnk"));
  EXPECT_TRUE(FileExists(SuiteDataFolder() + "Setup.exe"));
  DWORD value = 1;
  EXPECT_TRUE(RegReadDword(entry, "NoRepair", value));
  EXPECT_EQ(0u, value);
  EXPECT_EQ("3.00.12", RegReadString(entry, "DisplayVersion"));

  const RunLogFile log = FindRunLog(run.Pid());
  EXPECT_TRUE(log.Has("Mode: silent repair of everything installed (switches: /repair -s)")) << log.All();
  EXPECT_TRUE(log.Has("Repair run: central application included; registered: Alpha, Beta, Gamma")) << log.All();
  EXPECT_TRUE(
      log.Has("Plan: repair: the central application and every installed application again at the "
              "package's version"))
      << log.All();
  EXPECT_TRUE(log.Has("Plan: step 2 of 4: install Alpha from " + Package().Root() + "Alpha\\AppSetup\\Setup.exe"))
      << log.All();
}

// The entry's Change button starts the uninstaller copy with /repair: the copy is the package then, and it
// stays where it is (its folder holds the running program) while everything else is renewed.
TEST_F(Repair, FromTheUninstallerCopyKeepsTheCopyAndRenewsTheRest) {
  MakeSuitePackage();
  InstallSilently();
  EndProcessesBelow(Package().Root(), 5000);
  const std::string data = SuiteDataFolder();
  ASSERT_TRUE(::DeleteFileA((SuiteShortcutFolder() + "Uninstall Orvo Suite 3.lnk").c_str()));

  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(data + "Setup.exe", "/repair /quiet"));
  const int code = run.WaitForExit(kRunMs);
  EXPECT_TRUE(code == 0 || code == 3010) << code;
  EXPECT_TRUE(run.Boxes().empty());
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Beta", "Gamma", "Keystone", "Alpha", "Beta", "Gamma"}),
            SetupsRun());
  const RunLogFile log = FindRunLog(run.Pid());
  EXPECT_TRUE(log.Has("Uninstaller copy kept: the package runs from it: " + data)) << log.All();
  EXPECT_TRUE(log.Has("Installed-programs entry registered")) << log.All();
  EXPECT_TRUE(FileExists(SuiteShortcutFolder() + "Uninstall Orvo Suite 3.lnk"));
  EXPECT_TRUE(FileExists(data + "Setup.exe"));
  EXPECT_FALSE(FolderExists(data.substr(0, data.size() - 1) + ".old"));
  EXPECT_EQ("3.00.12", RegReadString(CRegUnInstall::CurrentEntryKey(), "DisplayVersion"));
}

// Nothing registered is nothing to repair, told as an uninstall of nothing is; contradicting switches
// refuse the command line. Nothing runs either way.
TEST_F(Repair, OfNoSuiteOrWithContradictingSwitchesChangesNothing) {
  MakeSuitePackage();
  const struct {
    const char* args;
    int exitCode;
    const wchar_t* boxTitle;  // the system box a window run shows; null: none
    const char* logLine;
  } cases[] = {
      {"/repair /quiet", 1605, nullptr,
       "The suite is not installed: no application is registered under HKEY_LOCAL_MACHINE\\SOFTWARE\\VINTRAL\\"
       "ORVO-SUITE_II\\; nothing to repair"},
      {"/repair /passive", 1605, nullptr, "Exit code 1605"},
      {"/repair", 1605, L"Repair Failed", "Exit code 1605"},
      {"/repair /uninstall /quiet", 1639, nullptr, "Command line refused: /repair and /uninstall cannot be combined"},
      {"/repair /passive \"/dir=C:\\Orvo Elsewhere\"", 1639, nullptr,
       "Command line refused: /repair takes every installed application where it is installed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
    ASSERT_TRUE(run.Start(Package().SetupExe(), c.args));
    EXPECT_EQ(c.exitCode, run.WaitForExit(kRunMs));
    EXPECT_FALSE(run.ShowedWindow());
    const std::vector<SeenBox> boxes = run.Boxes();
    if (c.boxTitle != nullptr) {
      ASSERT_EQ(1u, boxes.size());
      EXPECT_EQ(c.boxTitle, boxes[0].title);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    const RunLogFile log = FindRunLog(run.Pid());
    EXPECT_TRUE(log.Has(c.logLine)) << log.All();
  }
  EXPECT_TRUE(SetupsRun().empty());
  EXPECT_FALSE(FileExists(SuiteDataFolder() + "lock"));
}

// The window shows what a repair takes: the installed applications checked, marks that do not change, no
// other choice to make; its button repairs them.
TEST_F(Repair, TheWindowShowsTheInstalledApplicationsCheckedAndRepairsThem) {
  MakeSuitePackage();
  {
    SetupRun& install = NewRun();
    ASSERT_TRUE(install.Start(Package().SetupExe(), "/quiet /apps=Alpha,Gamma"));
    ASSERT_EQ(3010, install.WaitForExit(kRunMs));
    ASSERT_TRUE(::DeleteFileA((SuiteDataFolder() + "lock").c_str()));
  }
  EndProcessesBelow(Package().Root(), 5000);

  SetupRun& run = StartWindow("/repair");
  HWND form = run.Main();
  ASSERT_NE(nullptr, form);
  HWND list = FindChildById(form, ctlid::kAppList);
  RemoteListView rows(list);
  ASSERT_EQ(3, rows.ItemCount());
  EXPECT_TRUE(rows.Checked(0)) << "Alpha";
  EXPECT_FALSE(rows.Checked(1)) << "Beta is not installed";
  EXPECT_TRUE(rows.Checked(2)) << "Gamma";
  EXPECT_EQ(English(L"Repair"), ControlText(form, ctlid::kInstall));
  EXPECT_TRUE(IsEnabled(FindChildById(form, ctlid::kInstall)));
  EXPECT_FALSE(IsEnabled(FindChildById(form, ctlid::kSelectAll)));
  EXPECT_FALSE(IsEnabled(FindChildById(form, ctlid::kClearAll)));
  EXPECT_FALSE(IsEnabled(FindChildById(form, ctlid::kBrowse)));

  // A mark the repair does not take is refused, whoever asks: the list keeps the plan's marks.
  RemoteMemory item(list, sizeof(LVITEMW));
  ASSERT_TRUE(item.Ok());
  LVITEMW checkBeta = {};
  checkBeta.stateMask = LVIS_STATEIMAGEMASK;
  checkBeta.state = INDEXTOSTATEIMAGEMASK(2);
  ASSERT_TRUE(item.Write(0, &checkBeta, sizeof checkBeta));
  ::SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(item.At(0)));
  EXPECT_FALSE(rows.Checked(1));

  ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kInstall)));
  HWND popup = run.WaitForPopup(English(L"RepairFinish"), kRunMs);
  ASSERT_NE(nullptr, popup) << "no finish popup";
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
  popup = run.WaitForPopup(kRebootQuestion, kRunMs);
  ASSERT_NE(nullptr, popup) << "no restart question";
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupCancel)));
  EXPECT_EQ(3010, run.WaitForExit(kRunMs));
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Gamma", "Keystone", "Alpha", "Gamma"}), SetupsRun());
}

}  // namespace
