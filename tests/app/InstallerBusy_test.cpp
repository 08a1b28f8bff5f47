// Another installation holding Windows Installer (the substitute MsiBusy.exe holds its global mutex, as the
// installer service does): the setups wait for it, a run stops with 1618 when it stays busy, and a setup
// that ends with 1618 itself is started again.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/RegUnInstall.h"
#include "support/OtherInstallation.h"
#include "support/RunLogFile.h"
#include "support/SetupProgramTest.h"
#include "support/SuiteState.h"
#include "support/TestUtil.h"

using namespace orvotest;

namespace {

constexpr DWORD kRunMs = 120000;

// The index of the first log line that contains text; -1 when none does.
int LineOf(const RunLogFile& log, const std::string& text) {
  for (size_t i = 0; i < log.lines.size(); ++i) {
    if (log.lines[i].find(text) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

class InstallerBusy : public SetupProgramTest {
protected:
  void SetUp() override {
    SetupProgramTest::SetUp();
    ClearBusyCounts();
  }
  void TearDown() override {
    SetupProgramTest::TearDown();
    ClearBusyCounts();
  }
  // The substitute setups count their busy runs in the temporary folder.
  static void ClearBusyCounts() {
    char temp[MAX_PATH + 1] = {};
    ::GetTempPathA(MAX_PATH + 1, temp);
    for (const char* name : {"Keystone", "Alpha", "Beta", "Gamma"}) {
      ::DeleteFileA((std::string(temp) + "OrvoBusy_" + name + ".count").c_str());
    }
  }
};

TEST_F(InstallerBusy, TheFirstSetupWaitsUntilTheOtherInstallationEnds) {
  MakeSuitePackage();
  OtherInstallation other("forever");
  ASSERT_TRUE(other.Holds());
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  // A day at most: 86.4 s on the quick clock, far more than the test lets the other installation take.
  ASSERT_TRUE(run.Start(Package().SetupExe(), "/quiet -a /msiwait=86400"));
  // The other installation ends once the run is seen waiting for it.
  bool waiting = false;
  for (int i = 0; i < 3000 && !waiting && run.IsRunning(); ++i) {
    waiting = FindRunLog(run.Pid()).Has("Windows Installer is busy");
    if (!waiting) ::Sleep(10);
  }
  EXPECT_TRUE(waiting);
  EXPECT_TRUE(SetupsRun().empty());
  other.End();
  EXPECT_EQ(3010, run.WaitForExit(kRunMs));
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Beta", "Gamma"}), SetupsRun());

  const RunLogFile log = FindRunLog(run.Pid());
  const int waits = LineOf(log,
                           "Windows Installer is busy with another installation (Global\\_MSIExecute is held): "
                           "waiting up to 86400 s (/msiwait=) before ");
  const int free = LineOf(log, "Windows Installer is free after ");
  const int first = LineOf(log, "\\Keystone\\AppSetup\\Setup.exe\" -s -f2");
  ASSERT_GE(waits, 0) << log.All();
  EXPECT_LT(waits, free) << log.All();
  EXPECT_LT(free, first) << log.All();
  EXPECT_NE(std::string::npos, log.lines[static_cast<size_t>(waits)].find("\\Keystone\\AppSetup\\Setup.exe"));
  // Only the first setup met the other installation.
  EXPECT_EQ(waits, LineOf(log, "Windows Installer is busy"));
}

TEST_F(InstallerBusy, PastMsiWaitTheRunStopsWith1618AndLeavesNothingPending) {
  MakeSuitePackage();
  OtherInstallation other("forever");
  ASSERT_TRUE(other.Holds());
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(Package().SetupExe(), "/quiet -a /msiwait=2"));
  EXPECT_EQ(1618, run.WaitForExit(kRunMs));
  EXPECT_FALSE(run.ShowedWindow());
  EXPECT_TRUE(SetupsRun().empty());

  const RunLogFile log = FindRunLog(run.Pid());
  EXPECT_TRUE(
      log.Has("Windows Installer is still busy with another installation after 2 s (/msiwait=): not "
              "started, the run stops with 1618: "))
      << log.All();
  EXPECT_TRUE(log.Has("Restart marker removed: no application was installed")) << log.All();
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(
      "Exit code 1618: Windows Installer stayed busy with another installation; the run stopped before the next "
      "application's setup",
      log.lines.back());
  EXPECT_FALSE(FileExists(SuiteDataFolder() + "lock"));
  EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));

  // The deployment tool's next try, once the other installation is over, installs.
  other.End();
  SetupRun& again = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(again.Start(Package().SetupExe(), "/quiet -a /msiwait=2"));
  EXPECT_EQ(3010, again.WaitForExit(kRunMs));
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Beta", "Gamma"}), SetupsRun());
}

TEST_F(InstallerBusy, ASetupEndingWith1618IsStartedAgainAtMostTwice) {
  // Alpha's setup finds Windows Installer busy once, Beta's every time.
  MakePackage().AddStandardApps([](const std::string& name) -> std::string {
    if (name == "Alpha") return "BusyRuns=1\r\n";
    if (name == "Beta") return "BusyRuns=9\r\n";
    return "";
  });
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(Package().SetupExe(), "/quiet -a"));
  EXPECT_EQ(1618, run.WaitForExit(kRunMs));
  // The run stops at Beta: Gamma's setup never starts.
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Alpha", "Beta", "Beta", "Beta"}), SetupsRun());
  EXPECT_FALSE(RegReadString(std::string(kSuiteKeyPath) + "\\Alpha", "Uninstall").empty());
  EXPECT_TRUE(RegReadString(std::string(kSuiteKeyPath) + "\\Beta", "Uninstall").empty());

  const RunLogFile log = FindRunLog(run.Pid());
  EXPECT_TRUE(
      log.Has("Ended with 1618 (another installation is in progress): started again once Windows "
              "Installer is free, retry 1 of 2: "))
      << log.All();
  EXPECT_TRUE(
      log.Has("Ended with 1618 again after 2 retries: another installation keeps Windows Installer busy; "
              "the run stops with 1618: "))
      << log.All();
  EXPECT_TRUE(
      log.Has("Beta: install failed: Windows Installer stayed busy with another installation; the run "
              "stops here"))
      << log.All();
  // What was installed is registered, as after any failed application, and a restart is pending for it.
  EXPECT_TRUE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
  EXPECT_TRUE(FileExists(SuiteDataFolder() + "lock"));
}

TEST_F(InstallerBusy, AnUninstallWaitsForWindowsInstallerToo) {
  MakeSuitePackage();
  InstallSilently();
  EndProcessesBelow(Package().Root(), 5000);
  const std::string uninstaller = SuiteDataFolder() + "Setup.exe";
  OtherInstallation other("forever");
  ASSERT_TRUE(other.Holds());
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(uninstaller, "-u -s /msiwait=2"));
  EXPECT_EQ(1618, run.WaitForExit(kRunMs));
  // Nothing was uninstalled, and nothing keeps the next try from running.
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Beta", "Gamma"}), SetupsRun());
  EXPECT_FALSE(RegReadString(std::string(kSuiteKeyPath) + "\\Alpha", "Uninstall").empty());
  EXPECT_TRUE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
  EXPECT_FALSE(FileExists(SuiteDataFolder() + "lock"));

  other.End();
  SetupRun& again = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(again.Start(uninstaller, "-u -s /msiwait=2"));
  EXPECT_NE(-1, again.WaitForExit(kRunMs));
  EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
}

}  // namespace
