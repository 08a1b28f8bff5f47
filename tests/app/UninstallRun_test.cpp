// Whole uninstall runs: the suite installed silently from a package, then removed by the uninstaller copy
// in the data folder, in a window or silently, up to the restart that clears what was in use.
#include <gtest/gtest.h>

#include "engine/RegUnInstall.h"
#include "engine/SuiteKeys.h"
#include "support/RunLogFile.h"
#include "support/SetupProgramTest.h"
#include "support/TestUtil.h"
#include "support/WindowDriver.h"
#include "support/WindowProbe.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

constexpr DWORD kStartMs = 30000;
constexpr DWORD kRunMs = 60000;

const std::wstring kUninstallFinish = L"The selected applications have been uninstalled.";
const std::wstring kRebootQuestion =
    L"Windows must be restarted for the changes to take effect.\nDo you want to restart Windows now?";

class UninstallRun : public SetupProgramTest {
protected:
  // Every application's sub-key of the suite key gone, the suite's own registration left.
  void ForgetRegisteredApps() {
    for (const char* app : {"Keystone", "Alpha", "Beta", "Gamma"}) {
      ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(suite::kSuiteKey) + app).c_str()))
          << app;
    }
  }
  // The whole suite installed silently, then the restart that the install asks for.
  void InstallSuite(const std::string& keepAnswerFile = "", int runMs = 0) {
    MakeSuitePackage(runMs, keepAnswerFile);
    {
      SetupRun run;
      ASSERT_TRUE(run.Start(Package().SetupExe(), "-s -a"));
      ASSERT_EQ(3010, run.WaitForExit(kRunMs));
    }
    m_root = RegReadString(suite::kSuiteKey, "RootPath");
    ASSERT_FALSE(m_root.empty());
    ASSERT_TRUE(FileExists(SuiteDataFolder() + "Setup.exe"));
    EndProcessesBelow(Package().Root(), 5000);
    ASSERT_TRUE(SimulateRestart());
    m_installs = SetupsRun().size();
  }

  // The setup programs run since the install.
  std::vector<std::string> UninstallsRun() const {
    const std::vector<std::string> all = SetupsRun();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(m_installs), all.end());
  }

  // Nothing of the suite is left once the uninstaller has ended and Windows has restarted.
  void ExpectSuiteGoneAfterRestart() {
    const std::string data = SuiteDataFolder();
    EXPECT_FALSE(RegKeyExists(suite::kSuiteKey));
    EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
    EXPECT_FALSE(FolderExists(SuiteShortcutFolder()));
    for (const char* app : {"Keystone", "Alpha", "Beta", "Gamma"}) {
      EXPECT_FALSE(FolderExists(m_root + app + "\\AppSetup")) << app;
    }
    // The uninstaller ran from the data folder, so the folder waits for the restart, and until then the
    // marker keeps the setup program from installing into it.
    EXPECT_TRUE(FileExists(data + "lock"));
    EndProcessesBelow(data, 5000);
    ASSERT_TRUE(SimulateRestart());
    EXPECT_FALSE(FileExists(data + "Setup.exe"));
    EXPECT_FALSE(FolderExists(data));
  }

  std::string m_root;
  size_t m_installs = 0;
};

const std::vector<std::string> kEverythingRemoved = {"-Alpha", "-Beta", "-Gamma+removeall", "-Keystone"};

}  // namespace

TEST_F(UninstallRun, WindowUninstallOfEverythingFromTheDataFolderCopy) {
  InstallSuite("", 200);  // each uninstall runs long enough to be watched
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(SuiteDataFolder() + "Setup.exe", "-u"));
    HWND form = run.WaitForMainWindow(kStartMs);
    ASSERT_NE(nullptr, form);
    RemoteListView rows(FindChildById(form, ctlid::kAppList));
    ASSERT_EQ(3, rows.ItemCount());  // the Keystone is never listed
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(rows.Checked(i)) << i;
    HWND uninstall = FindChildById(form, ctlid::kInstall);
    EXPECT_EQ(L"Uninstall", WindowText(uninstall));
    ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kSelectAll)));
    const DWORD start = ::GetTickCount();
    while (!(rows.Checked(2) && IsEnabled(uninstall)) && ::GetTickCount() - start < 5000) ::Sleep(10);
    ASSERT_TRUE(rows.Checked(0) && rows.Checked(1) && rows.Checked(2));
    ASSERT_TRUE(ClickButton(uninstall));

    ObservedRun seen;
    HWND popup = WatchRunUntilPopup(run, form, kUninstallFinish, seen, kRunMs);
    ASSERT_NE(nullptr, popup) << Narrow(ControlText(form, ctlid::kStatus));
    EXPECT_TRUE(seen.SawStatus(L"Uninstalling Orvo Beta "));
    EXPECT_TRUE(seen.SawStatus(L"Uninstalling Keystone "));
    EXPECT_TRUE(seen.SawPercent(L"25 %") || seen.SawPercent(L"50 %") || seen.SawPercent(L"75 %"));
    EXPECT_EQ(L"Setup Finished", ControlText(popup, ctlid::kPopupTitle));
    EXPECT_EQ(L"Complete", ControlText(form, ctlid::kStatus));
    EXPECT_EQ(L"100 %", ControlText(form, ctlid::kPercent));
    HWND bar = FindChildById(form, ctlid::kProgress);
    EXPECT_EQ(4, ProgressMax(bar));  // three applications and the Keystone
    EXPECT_EQ(4, ProgressPosition(bar));
    EXPECT_EQ(L"Uninstalled", rows.ItemText(0, 1));
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
    popup = run.WaitForPopup(kRebootQuestion, kRunMs);
    ASSERT_NE(nullptr, popup);
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupCancel)));
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));
    EXPECT_TRUE(run.Boxes().empty());
  }
  EXPECT_EQ(kEverythingRemoved, UninstallsRun());
  ExpectSuiteGoneAfterRestart();
}

TEST_F(UninstallRun, WindowUninstallOfSomeKeepsTheKeystoneAndTheSuite) {
  InstallSuite();
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(SuiteDataFolder() + "Setup.exe", "-u"));
    HWND form = run.WaitForMainWindow(kStartMs);
    ASSERT_NE(nullptr, form);
    HWND list = FindChildById(form, ctlid::kAppList);
    HWND uninstall = FindChildById(form, ctlid::kInstall);
    ASSERT_TRUE(SetRemoteCheck(list, 1, true));
    const DWORD start = ::GetTickCount();
    while (!IsEnabled(uninstall) && ::GetTickCount() - start < 5000) ::Sleep(10);
    ASSERT_TRUE(ClickButton(uninstall));
    HWND popup = run.WaitForPopup(kUninstallFinish, kRunMs);
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ(1, ProgressMax(FindChildById(form, ctlid::kProgress)));
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
    popup = run.WaitForPopup(kRebootQuestion, kRunMs);
    ASSERT_NE(nullptr, popup);
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupCancel)));
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));
  }
  EXPECT_EQ(std::vector<std::string>{"-Beta"}, UninstallsRun());
  EXPECT_TRUE(RegKeyExists(std::string(suite::kSuiteKey) + "Keystone"));
  EXPECT_FALSE(RegKeyExists(std::string(suite::kSuiteKey) + "Beta"));
  EXPECT_TRUE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
  EXPECT_TRUE(FileExists(SuiteDataFolder() + "Setup.exe"));
  EXPECT_TRUE(FileExists(SuiteShortcutFolder() + "Uninstall Orvo Suite 3.lnk"));
}

TEST_F(UninstallRun, SilentUninstallRemovesEverythingWithoutAWindow) {
  InstallSuite();
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(SuiteDataFolder() + "Setup.exe", "-u -s"));
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));
    EXPECT_FALSE(run.ShowedWindow());
    EXPECT_TRUE(run.Boxes().empty());
  }
  EXPECT_EQ(kEverythingRemoved, UninstallsRun());
  ExpectSuiteGoneAfterRestart();
}

// Started from the package, the uninstall deletes the data folder at once; asking afterwards whether a
// restart is pending (for the exit code) must not make the folder again.
TEST_F(UninstallRun, ASilentUninstallFromThePackageLeavesNoDataFolder) {
  InstallSuite();
  SetupRun run;
  ASSERT_TRUE(run.Start(Package().SetupExe(), "-u -s"));
  EXPECT_EQ(0, run.WaitForExit(kRunMs));
  EXPECT_TRUE(FindRunLog(run.Pid()).Has("Data folder removed: ")) << FindRunLog(run.Pid()).All();
  EXPECT_EQ(kEverythingRemoved, UninstallsRun());
  EXPECT_FALSE(FolderExists(SuiteDataFolder())) << "made again after it was removed";
}

// The applications went by other means (their own uninstallers), the suite's entry stayed: the entry's
// uninstaller removes the suite's registration, as an uninstall of an empty list does, instead of refusing
// with "not installed" for ever.
TEST_F(UninstallRun, ASuiteRegisteredWithoutApplicationsLosesItsRegistration) {
  InstallSuite();
  ASSERT_NO_FATAL_FAILURE(ForgetRegisteredApps());
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(SuiteDataFolder() + "Setup.exe", "-u -s"));
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));
    EXPECT_TRUE(run.Boxes().empty());
    const RunLogFile log = FindRunLog(run.Pid());
    EXPECT_TRUE(log.Has("No application is registered, but the suite is: the uninstall removes its registration"))
        << log.All();
  }
  EXPECT_TRUE(UninstallsRun().empty()) << "nothing registered, nothing to uninstall";
  EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
  EXPECT_FALSE(FolderExists(SuiteShortcutFolder()));
  EXPECT_FALSE(RegKeyExists(suite::kSuiteKey));
  EndProcessesBelow(SuiteDataFolder(), 5000);
  ASSERT_TRUE(SimulateRestart());
  EXPECT_FALSE(FolderExists(SuiteDataFolder()));
}

// The same in the window: an empty list whose Uninstall button still removes the suite's registration.
TEST_F(UninstallRun, AWindowUninstallOfASuiteRegisteredWithoutApplicationsRemovesItsRegistration) {
  InstallSuite();
  ASSERT_NO_FATAL_FAILURE(ForgetRegisteredApps());
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(SuiteDataFolder() + "Setup.exe", "-u"));
    HWND form = run.WaitForMainWindow(kStartMs);
    ASSERT_NE(nullptr, form);
    EXPECT_EQ(0, RemoteListView(FindChildById(form, ctlid::kAppList)).ItemCount());
    HWND uninstall = FindChildById(form, ctlid::kInstall);
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(uninstall); })) << "an empty list can still be uninstalled";
    ASSERT_TRUE(ClickButton(uninstall));
    HWND popup = run.WaitForPopup(kUninstallFinish, kRunMs);
    ASSERT_NE(nullptr, popup);
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
    popup = run.WaitForPopup(kRebootQuestion, kRunMs);
    ASSERT_NE(nullptr, popup);
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupCancel)));
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));
    EXPECT_TRUE(run.Boxes().empty());
  }
  EXPECT_TRUE(UninstallsRun().empty());
  EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
  EXPECT_FALSE(FolderExists(SuiteShortcutFolder()));
}

// The uninstaller copy cannot move its own folder aside: when that folder holds something nobody but an
// administrator should have been able to put there (here a second name of a file elsewhere), it runs
// nothing from it, not even the driver installers of every start, and changes nothing.
TEST_F(UninstallRun, TheUninstallerCopyInAFolderOpenToOthersRunsNothing) {
  InstallSuite();
  TempDir temp;
  WriteTextFile(temp.Path() + "elsewhere.txt", "someone's");
  if (!::CreateHardLinkA((SuiteDataFolder() + "notes.txt").c_str(), (temp.Path() + "elsewhere.txt").c_str(), nullptr)) {
    GTEST_SKIP() << "this file system makes no hard links (" << ::GetLastError() << ")";
  }
  const int helperStarts = CountStarts("SetupHelper.exe");
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(SuiteDataFolder() + "Setup.exe", "-u -s"));
    EXPECT_EQ(1603, run.WaitForExit(kRunMs));
    EXPECT_TRUE(run.Boxes().empty());
  }
  EXPECT_EQ(helperStarts, CountStarts("SetupHelper.exe"));
  EXPECT_TRUE(UninstallsRun().empty());
  EXPECT_TRUE(RegKeyExists(suite::kSuiteKey));
}

// An application that could not be removed must stay removable: the suite's key with its sub-key, the
// installed-programs entry and the uninstaller stay for another try.
TEST_F(UninstallRun, AFailedUninstallKeepsWhatTheNextTryNeeds) {
  InstallSuite();
  ASSERT_TRUE(::DeleteFileA((m_root + "Beta\\Uninstall.exe").c_str()));
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(SuiteDataFolder() + "Setup.exe", "-u -s"));
    // Silently: no box, the exit code and the log tell.
    EXPECT_EQ(1603, run.WaitForExit(kRunMs));
    EXPECT_TRUE(run.Boxes().empty());
    const RunLogFile log = FindRunLog(run.Pid());
    EXPECT_TRUE(log.Has("Beta: uninstall failed: ")) << log.All();
    EXPECT_TRUE(log.Has("Suite key, uninstall entry and uninstaller kept: an application is still registered"))
        << log.All();
  }
  EXPECT_EQ((std::vector<std::string>{"-Alpha", "-Gamma+removeall", "-Keystone"}), UninstallsRun());
  EndProcessesBelow(SuiteDataFolder(), 5000);
  ASSERT_TRUE(SimulateRestart());
  const std::string beta = std::string(suite::kSuiteKey) + "Beta";
  EXPECT_FALSE(RegReadString(beta, "Uninstall").empty());
  EXPECT_FALSE(RegReadString(beta, "AppSetup").empty());
  EXPECT_FALSE(RegKeyExists(std::string(suite::kSuiteKey) + "Alpha"));
  EXPECT_EQ("Orvo Suite 3", RegReadString(CRegUnInstall::CurrentEntryKey(), "DisplayName"));
  EXPECT_TRUE(FileExists(SuiteDataFolder() + "Setup.exe"));
  EXPECT_TRUE(FileExists(SuiteShortcutFolder() + "Uninstall Orvo Suite 3.lnk"));
}

// In a window: the failed application's row and the finish popup say so, once.
TEST_F(UninstallRun, AWindowUninstallThatFailsShowsTheFailedApplication) {
  InstallSuite("Beta");
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(SuiteDataFolder() + "Setup.exe", "-u"));
    HWND form = run.WaitForMainWindow(kStartMs);
    ASSERT_NE(nullptr, form);
    RemoteListView rows(FindChildById(form, ctlid::kAppList));
    HWND uninstall = FindChildById(form, ctlid::kInstall);
    ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kSelectAll)));
    ASSERT_TRUE(WaitUntil([&] { return rows.Checked(2) && IsEnabled(uninstall); }));
    ASSERT_EQ(L"Orvo Beta", rows.ItemText(1, 0));
    ASSERT_TRUE(ClickButton(uninstall));
    HWND popup = run.WaitForPopup(L"These applications could not be uninstalled:\nOrvo Beta", kRunMs);
    ASSERT_NE(nullptr, popup) << "no popup naming the failed application";
    EXPECT_EQ(L"Uninstalled", rows.ItemText(0, 1));
    EXPECT_EQ(L"Uninstall failed", rows.ItemText(1, 1));
    EXPECT_EQ(L"Uninstalled", rows.ItemText(2, 1));
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
    popup = run.WaitForPopup(kRebootQuestion, kRunMs);
    ASSERT_NE(nullptr, popup);
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupCancel)));
    EXPECT_EQ(1603, run.WaitForExit(kRunMs));
    EXPECT_TRUE(run.Boxes().empty()) << "the popup alone tells the failure";
  }
  EXPECT_EQ(kEverythingRemoved, UninstallsRun());
}

TEST_F(UninstallRun, AnApplicationThatLeavesItsAnswerFileIsReportedAndTheRunGoesOn) {
  InstallSuite("Beta");
  {
    // Silently: no box, the exit code and the log tell.
    SetupRun run;
    ASSERT_TRUE(run.Start(SuiteDataFolder() + "Setup.exe", "-u -s"));
    EXPECT_EQ(1603, run.WaitForExit(kRunMs));
    EXPECT_TRUE(run.Boxes().empty());
    const RunLogFile log = FindRunLog(run.Pid());
    EXPECT_TRUE(log.Has("Beta: uninstall failed: its answer file setup.iss was still there after 300 s (result 3, "))
        << log.All();
    EXPECT_TRUE(log.Has("Run ended: 4 application(s) handled, 1 failed: Beta")) << log.All();
  }
  EXPECT_EQ(kEverythingRemoved, UninstallsRun());
  EXPECT_TRUE(FileExists(m_root + "Beta\\setup.iss"));
  ExpectSuiteGoneAfterRestart();
}
