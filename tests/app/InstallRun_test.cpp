// Whole install runs of the setup program (the quick-clock build as the package's Setup.exe), driven as a
// user or a script would drive them.
#include <gtest/gtest.h>

#include "engine/RegUnInstall.h"
#include "engine/SuiteKeys.h"
#include "support/RunLogFile.h"
#include "support/SetupProgramTest.h"
#include "support/TestUtil.h"
#include "support/WindowDriver.h"
#include "support/WindowProbe.h"
#include "system/UniqueHandle.h"
#include "window/ControlIds.h"
#include "window/Messages.h"

using namespace orvotest;

namespace {

constexpr DWORD kStartMs = 30000;  // a start runs the driver installers and probes the helper service
constexpr DWORD kRunMs = 60000;

const std::wstring kInstallFinish = L"The selected applications have been installed.";
const std::wstring kRebootQuestion =
    L"Windows must be restarted for the changes to take effect.\nDo you want to restart Windows now?";
const std::wstring kTryAgain =
    L"Some Orvo Suite III programs could not be closed. Please close them and start setup again.";

std::vector<std::string> DigitLedSubKeys() {
  std::vector<std::string> found;
  for (const std::string& name : RegSubKeys(suite::kSuiteKey)) {
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') found.push_back(name);
  }
  return found;
}

class InstallRun : public SetupProgramTest {};

}  // namespace

TEST_F(InstallRun, WindowInstallAsAUserThenRefusesUntilRestart) {
  MakeSuitePackage(300);
  // A version key of an older suite goes when the Keystone is installed.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(suite::kSuiteKey) + "2.90.1").c_str(), 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  ::RegCloseKey(key);

  {
    SetupRun run;
    ASSERT_TRUE(run.Start(Package().SetupExe(), ""));
    HWND form = run.WaitForMainWindow(kStartMs);
    ASSERT_NE(nullptr, form);
    HWND list = FindChildById(form, ctlid::kAppList);
    RemoteListView rows(list);
    ASSERT_EQ(3, rows.ItemCount());
    EXPECT_EQ(L"Orvo Alpha", rows.ItemText(0, 0));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rows.Checked(i)) << i;  // nothing installed yet
    ASSERT_TRUE(SetRemoteCheck(list, 1, false));                    // leave Beta out
    EXPECT_FALSE(rows.Checked(1));

    HWND install = FindChildById(form, ctlid::kInstall);
    ASSERT_TRUE(IsEnabled(install));
    ASSERT_TRUE(ClickButton(install));

    ObservedRun seen;
    HWND popup = WatchRunUntilPopup(run, form, kInstallFinish, seen, kRunMs);
    ASSERT_NE(nullptr, popup) << "no finish popup";
    EXPECT_FALSE(IsEnabled(install));
    EXPECT_TRUE(seen.SawStatus(L"Installing Keystone ... ")) << Narrow(seen.statuses.back());
    EXPECT_TRUE(seen.SawStatus(L"Installing Orvo Alpha ... "));
    EXPECT_FALSE(seen.SawStatus(L"Installing Orvo Beta ... "));
    // Three steps (Keystone, Alpha, Gamma): the percentages between show integer thirds.
    EXPECT_TRUE(seen.SawPercent(L"33 %") || seen.SawPercent(L"66 %"));
    EXPECT_EQ(L"Complete", ControlText(form, ctlid::kStatus));
    EXPECT_EQ(L"100 %", ControlText(form, ctlid::kPercent));
    HWND bar = FindChildById(form, ctlid::kProgress);
    EXPECT_EQ(3, ProgressMax(bar));
    EXPECT_EQ(3, ProgressPosition(bar));
    EXPECT_TRUE(seen.positions.count(1) || seen.positions.count(2));
    EXPECT_EQ(L"Installed", rows.ItemText(0, 1));
    EXPECT_EQ(L"1.0", rows.ItemText(0, 4));  // installed version now the package's
    EXPECT_EQ(L"Not installed", rows.ItemText(1, 1));

    EXPECT_EQ(L"Setup Finished", ControlText(popup, ctlid::kPopupTitle));
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
    popup = run.WaitForPopup(kRebootQuestion, kRunMs);
    ASSERT_NE(nullptr, popup) << "no restart question";
    EXPECT_EQ(L"Restart Windows", ControlText(popup, ctlid::kPopupTitle));
    EXPECT_EQ(L"No", WindowText(FindChildById(popup, ctlid::kPopupCancel)));
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupCancel)));
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));  // done, and Windows must restart before the next run
    EXPECT_TRUE(run.Boxes().empty());
  }

  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Gamma"}), SetupsRun());
  const std::string root = RegReadString(suite::kSuiteKey, "RootPath");
  EXPECT_EQ(DefaultInstallFolder(), root);
  EXPECT_TRUE(FileExists(root + "Alpha\\Uninstall.exe"));
  EXPECT_FALSE(FolderExists(root + "Beta"));
  EXPECT_EQ(std::vector<std::string>{"3.00.12"}, DigitLedSubKeys());
  EXPECT_EQ("Orvo Suite 3", RegReadString(CRegUnInstall::CurrentEntryKey(), "DisplayName"));
  EXPECT_EQ("3.00.12", RegReadString(CRegUnInstall::CurrentEntryKey(), "DisplayVersion"));
  EXPECT_TRUE(FileExists(SuiteShortcutFolder() + "Orvo Suite 3.lnk"));
  EXPECT_TRUE(FileExists(SuiteShortcutFolder() + "Uninstall Orvo Suite 3.lnk"));
  const std::string data = SuiteDataFolder();
  EXPECT_TRUE(FileExists(data + "Setup.exe"));
  EXPECT_TRUE(FileExists(data + "version.ini"));
  EXPECT_TRUE(FileExists(data + "Beta\\AppSetup\\AppSetup.ini"));
  EXPECT_TRUE(FileExists(data + "lock"));
  // The entry's icon is the package's, beside the uninstaller.
  EXPECT_EQ(data + "Setup.ico", RegReadString(CRegUnInstall::CurrentEntryKey(), "DisplayIcon"));
  const std::string icon = ReadTextFile(BinDir() + "Setup.ico");
  EXPECT_FALSE(icon.empty());
  EXPECT_EQ(icon, ReadTextFile(data + "Setup.ico"));

  {
    SetupRun again;
    ASSERT_TRUE(again.Start(Package().SetupExe(), ""));
    EXPECT_EQ(3017, again.WaitForExit(kStartMs));  // a restart is pending: nothing was done
    ASSERT_EQ(1u, again.Boxes().size());
    EXPECT_EQ(L"Warning", again.Boxes()[0].title);
    EXPECT_EQ(
        L"Windows must be restarted to finish the previous setup. Please restart Windows before you run setup "
        L"again.",
        again.Boxes()[0].text);
    EXPECT_FALSE(again.ShowedWindow());
  }

  EndProcessesBelow(Package().Root(), 5000);
  ASSERT_TRUE(SimulateRestart());
  EXPECT_FALSE(FileExists(data + "lock"));
  {
    SetupRun afterRestart;
    ASSERT_TRUE(afterRestart.Start(Package().SetupExe(), ""));
    HWND form = afterRestart.WaitForMainWindow(kStartMs);
    ASSERT_NE(nullptr, form);
    RemoteListView rows(FindChildById(form, ctlid::kAppList));
    ASSERT_EQ(3, rows.ItemCount());
    EXPECT_FALSE(rows.Checked(0));  // Alpha is up to date now
    EXPECT_TRUE(rows.Checked(1));   // Beta is still missing
    ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kLeave)));
    EXPECT_EQ(1602, afterRestart.WaitForExit(kRunMs));  // left without a run
  }
  EXPECT_EQ(3u, SetupsRun().size());  // leaving ran nothing
}

TEST_F(InstallRun, AnsweringYesRestartsAndCloses) {
  MakeSuitePackage();
  SetupRun run;
  ASSERT_TRUE(run.Start(Package().SetupExe(), ""));
  HWND form = run.WaitForMainWindow(kStartMs);
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kInstall)));
  HWND popup = run.WaitForPopup(kInstallFinish, kRunMs);
  ASSERT_NE(nullptr, popup);
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
  popup = run.WaitForPopup(kRebootQuestion, kRunMs);
  ASSERT_NE(nullptr, popup);
  EXPECT_EQ(L"Yes", WindowText(FindChildById(popup, ctlid::kPopupOk)));
  // The restart itself is a harmless stub here: the program asks for it and closes, telling that it did.
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
  EXPECT_EQ(1641, run.WaitForExit(kRunMs));
  EXPECT_TRUE(run.Boxes().empty());
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Beta", "Gamma"}), SetupsRun());
}

// Alt+F4, the task bar's Close, another program or the end of the session must not cut a run short: the
// window stays until the run has finished and registered the suite.
TEST_F(InstallRun, CloseRequestsDuringARunAreRefused) {
  MakeSuitePackage(1500);
  SetupRun run;
  ASSERT_TRUE(run.Start(Package().SetupExe(), ""));
  HWND form = run.WaitForMainWindow(kStartMs);
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kInstall)));
  ASSERT_TRUE(WaitUntil([&] { return ControlText(form, ctlid::kStatus) == L"Installing Keystone ... "; }, kRunMs));

  DWORD_PTR mayEnd = 1;
  ASSERT_NE(0, ::SendMessageTimeoutW(form, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 5000, &mayEnd));
  EXPECT_EQ(0u, mayEnd) << "the session may end in the middle of a run";
  // WM_SETUP_CLOSE is the completion's own, but any program of the user can send it.
  const std::pair<UINT, WPARAM> requests[] = {{WM_CLOSE, 0}, {WM_SYSCOMMAND, SC_CLOSE}, {WM_SETUP_CLOSE, 0}};
  for (const auto& request : requests) {
    ::PostMessageW(form, request.first, request.second, 0);
    ::Sleep(300);
    ASSERT_TRUE(::IsWindow(form) && IsVisible(form)) << "message " << request.first << " closed the window";
  }

  HWND popup = run.WaitForPopup(kInstallFinish, kRunMs);
  ASSERT_NE(nullptr, popup);
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
  popup = run.WaitForPopup(kRebootQuestion, kRunMs);
  ASSERT_NE(nullptr, popup);
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupCancel)));
  EXPECT_EQ(3010, run.WaitForExit(kRunMs));
  EXPECT_TRUE(run.Boxes().empty());

  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Beta", "Gamma"}), SetupsRun());
  EXPECT_EQ("Orvo Suite 3", RegReadString(CRegUnInstall::CurrentEntryKey(), "DisplayName"));
  EXPECT_TRUE(FileExists(SuiteDataFolder() + "Setup.exe"));
  EXPECT_TRUE(FileExists(SuiteShortcutFolder() + "Uninstall Orvo Suite 3.lnk"));
}

TEST_F(InstallRun, SilentInstallsTakeTheOutdatedOrWithAllEveryApplication) {
  MakeSuitePackage();
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(Package().SetupExe(), "-s -a"));
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));
    EXPECT_FALSE(run.ShowedWindow());
    EXPECT_TRUE(run.Boxes().empty());
  }
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Beta", "Gamma"}), SetupsRun());
  EXPECT_TRUE(FileExists(SuiteDataFolder() + "Setup.exe"));
  EXPECT_TRUE(FileExists(SuiteShortcutFolder() + "Uninstall Orvo Suite 3.lnk"));
  EXPECT_EQ(std::vector<std::string>{"3.00.12"}, DigitLedSubKeys());

  EndProcessesBelow(Package().Root(), 5000);
  ASSERT_TRUE(SimulateRestart());
  {
    // Everything, the Keystone included, is installed at the package's versions: nothing runs, nothing waits
    // for a restart, and the run is a success that says so.
    SetupRun run;
    ASSERT_TRUE(run.Start(Package().SetupExe(), "-s"));
    EXPECT_EQ(0, run.WaitForExit(kRunMs));
    EXPECT_FALSE(run.ShowedWindow());
    EXPECT_TRUE(FindRunLog(run.Pid()).Has("Nothing to do: every application is installed at the package's version"));
  }
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Beta", "Gamma"}), SetupsRun());
  EXPECT_FALSE(FileExists(SuiteDataFolder() + "lock"));
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(Package().SetupExe(), "-S -A"));  // the switches ignore case
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));
  }
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Beta", "Gamma", "Keystone", "Alpha", "Beta", "Gamma"}),
            SetupsRun());
}

// A run that installed nothing registers nothing: an entry and shortcuts would offer to uninstall a suite
// that is not there, and the entry's uninstaller would then refuse with "not installed".
TEST_F(InstallRun, AnInstallInWhichEveryApplicationFailedRegistersNothing) {
  MakeSuitePackage();
  for (const char* app : {"Keystone", "Alpha", "Beta", "Gamma"}) {
    ASSERT_TRUE(::DeleteFileA((Package().Root() + app + "\\AppSetup\\Setup.exe").c_str())) << app;
  }
  SetupRun run;
  ASSERT_TRUE(run.Start(Package().SetupExe(), "-s -a"));
  EXPECT_EQ(1603, run.WaitForExit(kRunMs));
  const RunLogFile log = FindRunLog(run.Pid());
  EXPECT_TRUE(log.Has("Suite not registered: every application's install failed")) << log.All();
  EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
  EXPECT_FALSE(FileExists(SuiteShortcutFolder() + "Uninstall Orvo Suite 3.lnk"));
  EXPECT_FALSE(FileExists(SuiteDataFolder() + "Setup.exe"));
  EXPECT_TRUE(DigitLedSubKeys().empty()) << "no version key for a suite that is not there";
}

// The elevated uninstaller runs from the data folder: a library someone put there before is gone after
// the install, and the uninstaller copy stands whole in its place.
TEST_F(InstallRun, ALibraryPlantedInTheDataFolderIsGoneAfterAnInstall) {
  MakeSuitePackage();
  const std::string data = SuiteDataFolder();
  MakeFolders(data);
  WriteTextFile(data + "version.dll", "planted");
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(Package().SetupExe(), "-s -a"));
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));
  }
  EXPECT_FALSE(FileExists(data + "version.dll"));
  EXPECT_TRUE(FileExists(data + "Setup.exe"));
  EXPECT_TRUE(FileExists(data + "lock"));
  EXPECT_FALSE(FolderExists(data.substr(0, data.size() - 1) + ".new"));
  EXPECT_FALSE(FolderExists(data.substr(0, data.size() - 1) + ".old"));
}

TEST_F(InstallRun, SilentInstallRefusesWhileARestartIsPending) {
  MakeSuitePackage();
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(Package().SetupExe(), "-s -a"));
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));
  }
  // Silently: no warning box that nobody could answer, only the exit code.
  SetupRun again;
  ASSERT_TRUE(again.Start(Package().SetupExe(), "-s -a"));
  EXPECT_EQ(3017, again.WaitForExit(kStartMs));
  EXPECT_TRUE(again.Boxes().empty());
  EXPECT_EQ(4u, SetupsRun().size());
}

TEST_F(InstallRun, ASuiteProgramThatWillNotCloseStopsTheRunBeforeAnyChange) {
  MakeSuitePackage();
  SuiteAppProcess wattline;
  // A suite program is one below the install folder.
  MakeFolders(DefaultInstallFolder());
  ASSERT_TRUE(CopyFileTo(BinDir() + "WattlineShortcut.exe", DefaultInstallFolder() + "WattlineShortcut.exe"));
  ASSERT_TRUE(wattline.Start(DefaultInstallFolder() + "WattlineShortcut.exe", "/nowindow /linger=120000"));
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(Package().SetupExe(), ""));
    HWND form = run.WaitForMainWindow(kStartMs);
    ASSERT_NE(nullptr, form);
    ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kInstall)));
    HWND popup = run.WaitForPopup(kTryAgain, kRunMs);
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ(L"Error", ControlText(popup, ctlid::kPopupTitle));
    EXPECT_FALSE(IsVisible(FindChildById(popup, ctlid::kPopupCancel)));
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
    EXPECT_EQ(1603, run.WaitForExit(kRunMs));
  }
  EXPECT_TRUE(wattline.IsRunning());
  EXPECT_TRUE(SetupsRun().empty());
  EXPECT_FALSE(FileExists(SuiteDataFolder() + "lock"));
  EXPECT_EQ("", RegReadString(suite::kSuiteKey, "RootPath"));

  // No marker: the program starts again at once.
  SetupRun again;
  ASSERT_TRUE(again.Start(Package().SetupExe(), ""));
  HWND form = again.WaitForMainWindow(kStartMs);
  ASSERT_NE(nullptr, form);
  EXPECT_TRUE(again.Boxes().empty());
  ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kLeave)));
  EXPECT_EQ(1602, again.WaitForExit(kRunMs));
}

// An application whose setup program is missing: its row, the finish popup and the exit code say so,
// the rest of the run goes on.
TEST_F(InstallRun, AWindowInstallWithAMissingSetupProgramShowsItFailed) {
  MakeSuitePackage();
  ASSERT_TRUE(::DeleteFileA((Package().Root() + "Beta\\AppSetup\\Setup.exe").c_str()));
  SetupRun run;
  ASSERT_TRUE(run.Start(Package().SetupExe(), ""));
  HWND form = run.WaitForMainWindow(kStartMs);
  ASSERT_NE(nullptr, form);
  RemoteListView rows(FindChildById(form, ctlid::kAppList));
  ASSERT_EQ(3, rows.ItemCount());
  ASSERT_EQ(L"Orvo Beta", rows.ItemText(1, 0));
  const std::wstring betaInstalledBefore = rows.ItemText(1, 4);
  ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kInstall)));

  HWND popup = run.WaitForPopup(L"These applications could not be installed:\nOrvo Beta", kRunMs);
  ASSERT_NE(nullptr, popup) << "no popup naming the failed application";
  EXPECT_EQ(L"Installed", rows.ItemText(0, 1));
  EXPECT_EQ(L"1.0", rows.ItemText(0, 4));
  EXPECT_EQ(L"Install failed", rows.ItemText(1, 1));
  EXPECT_EQ(betaInstalledBefore, rows.ItemText(1, 4));
  EXPECT_EQ(L"Installed", rows.ItemText(2, 1));
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
  popup = run.WaitForPopup(kRebootQuestion, kRunMs);
  ASSERT_NE(nullptr, popup) << "no restart question";
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupCancel)));
  EXPECT_EQ(1603, run.WaitForExit(kRunMs));
  EXPECT_TRUE(run.Boxes().empty());
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Gamma"}), SetupsRun());
}

// The entry and the uninstall shortcut start the data folder's copy: without a complete one the suite
// keeps the registration it had (none on a fresh machine) and the run fails.
class UninstallerCopyFails : public InstallRun, public ::testing::WithParamInterface<bool> {};

TEST_P(UninstallerCopyFails, TheRegistrationStaysAsItWas) {
  const bool installedBefore = GetParam();
  {
    MakeSuitePackage();
    const std::string data = SuiteDataFolder();
    const std::string entry = CRegUnInstall::CurrentEntryKey();
    if (installedBefore) {
      InstallSilently();
      EndProcessesBelow(Package().Root(), 5000);
      ASSERT_EQ("3.00.12", RegReadString(entry, "DisplayVersion"));
      // What an earlier version had registered.
      HKEY key = nullptr;
      ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, entry.c_str(), 0, KEY_SET_VALUE, &key));
      ::RegSetValueExA(key, "DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>("3.00.11"), 8);
      ::RegCloseKey(key);
      ASSERT_TRUE(WriteTextFile(data + "Setup.exe", "previous uninstaller"));
    }
    // A file of the package that cannot be read while the run copies it.
    ASSERT_TRUE(WriteTextFile(Package().Root() + "readme.txt", "held"));
    rook::ScopedHandle held(::CreateFileA((Package().Root() + "readme.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    {
      SetupRun run;
      ASSERT_TRUE(run.Start(Package().SetupExe(), "-s -a"));
      EXPECT_EQ(1603, run.WaitForExit(kRunMs));
      const RunLogFile log = FindRunLog(run.Pid());
      EXPECT_TRUE(log.Has("Suite not registered: the data folder holds no complete uninstaller")) << log.All();
    }
    held.Reset();
    if (installedBefore) {
      EXPECT_EQ("3.00.11", RegReadString(entry, "DisplayVersion"));
      EXPECT_EQ("previous uninstaller", ReadTextFile(data + "Setup.exe"));
      EXPECT_TRUE(FileExists(SuiteShortcutFolder() + "Uninstall Orvo Suite 3.lnk"));
    } else {
      EXPECT_FALSE(RegKeyExists(entry));
      EXPECT_FALSE(FileExists(data + "Setup.exe"));
      EXPECT_FALSE(FolderExists(SuiteShortcutFolder()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(InstallRun, UninstallerCopyFails, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& named) {
                           return std::string(named.param ? "InstalledBefore" : "FreshMachine");
                         });
