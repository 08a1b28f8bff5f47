// The run sequence on its own: what it does to the machine and what it reports to its observer, without a
// window. The substitutes stand in for the applications' setup programs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/SetupHelper.h"
#include "engine/SetupManager.h"
#include "engine/SetupRun.h"
#include "engine/SuiteKeys.h"
#include "support/DriverPackage.h"
#include "support/QuickClock.h"
#include "support/SuiteAppProcess.h"
#include "support/SuitePackage.h"
#include "support/SuiteState.h"
#include "support/TestUtil.h"
#include "support/WindowProbe.h"

using namespace orvotest;

namespace {

// Writes every event as one line, in order.
class RecordingObserver : public RunObserver {
public:
  void OnPreparing(int steps) override { m_events.push_back("preparing " + std::to_string(steps)); }
  void OnRowState(const AppId& app, RowState state) override {
    static const char* const kNames[] = {"installing", "installed", "uninstalling", "uninstalled"};
    m_events.push_back("row " + Narrow(app.name) + " " + kNames[static_cast<int>(state)]);
  }
  void OnAppStarting(const AppId& app, const std::wstring& shownName) override {
    m_events.push_back("start " + Narrow(app.name) + " " + Narrow(shownName));
  }
  // "*" marks the central application, which is never listed.
  void OnAppFinished(const AppResult& result) override {
    m_events.push_back("done " + std::string(result.listed ? "" : "*") + Narrow(result.app.name) + " " +
                       std::to_string(static_cast<int>(result.result)));
    static const char* const kFailures[] = {"", "not started", "refused", "not registered", "uninstall result"};
    if (result.failure != AppFailure::kNone) {
      m_events.push_back("failed " + Narrow(result.app.name) + ": " + kFailures[static_cast<int>(result.failure)] +
                         (result.missingValues.empty() ? "" : " " + Narrow(result.missingValues)));
    }
  }
  void OnComplete() override { m_events.push_back("complete"); }
  void OnEnd(RunResult result) override {
    static const char* const kEnds[] = {"end completed", "end apps failed", "end apps running", "end folder refused"};
    m_events.push_back(kEnds[static_cast<int>(result)]);
  }
  const std::vector<std::string>& Events() const { return m_events; }

private:
  std::vector<std::string> m_events;
};

class SetupRunTest : public ::testing::Test {
protected:
  void SetUp() override { RemoveSuiteTraces(); }
  void TearDown() override {
    // Programs started from the package are ended first, since one that still runs could write
    // files or keys again after the removal.
    EndProcessesBelow(m_package.Root(), 3000);
    // The argument is evaluated before the call begins, so the install folder is known even though
    // the value naming it sits under the suite key.
    RemoveSuiteTraces(RegReadString(kSuiteKeyPath, "RootPath"));
  }

  // The standard applications; keepAnswerFile names one whose uninstall leaves its answer file.
  void AddApps(const std::string& keepAnswerFile = "") {
    // The callback gets an application's name and returns extra settings lines for its substitute
    // setup. AddApps("Beta") gives the extra line to Beta and leaves the others at their defaults.
    m_package.AddStandardApps([&](const std::string& name) {
      return name == keepAnswerFile ? std::string("KeepAnswerFile=1\r\n") : std::string();
    });
  }

  // Every listed application.
  static RunRequest All(const CSetupManager& engine) {
    RunRequest request = Only({});
    for (const _ORVO_SUITE_APP_INFOW& record : engine.AppRecords()) request.selected.push_back(AppIdOf(record));
    return request;
  }
  // Exactly the named applications, in the order given.
  static RunRequest Only(const std::vector<std::wstring>& names) {
    RunRequest request;
    for (const std::wstring& name : names) request.selected.push_back(AppId{name});
    request.suiteVersion = "3.00.12";
    return request;
  }

  // Installs every application through a run of its own.
  void InstallAll() {
    CSetupManager engine(m_package.Root(), false);
    CSetupHelper helper(m_package.Root(), "3.00.12");
    CSetupRun run(engine, helper, nullptr);
    RecordingObserver observer;
    ASSERT_EQ(RunResult::kCompleted, run.Install(All(engine), observer));
  }

  QuickClock m_clock;
  // Holds a pointer to m_clock and must be declared after it: members are destroyed in reverse
  // order, so the scope ends while the clock still exists.
  ScopedClock m_scope{&m_clock};
  // Collects the program starts that the tests count or read back to tell which setups really ran.
  ScopedToolLog m_log;
  SuitePackage m_package;
};

TEST_F(SetupRunTest, InstallRunsTheCentralApplicationFirstThenTheCheckedRows) {
  AddApps();
  // A version key of an older suite goes once the central application is installed.
  {
    rook::ScopedRegKey old;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(suite::kSuiteKey) + "2.90.1").c_str(),
                                               0, nullptr, 0, KEY_ALL_ACCESS, nullptr, old.Receive(), nullptr));
  }
  CSetupManager engine(m_package.Root(), false);
  CSetupHelper helper(m_package.Root(), "3.00.12");
  int modelTypeCalls = 0;
  std::string rootWhenModelType;
  CSetupRun run(engine, helper, [&] {
    ++modelTypeCalls;
    rootWhenModelType = RegReadString(kSuiteKeyPath, "RootPath");
  });
  ASSERT_EQ(3u, engine.GetAppCount());

  RecordingObserver observer;
  EXPECT_EQ(RunResult::kCompleted, run.Install(Only({L"Gamma", L"Alpha"}), observer));

  std::vector<std::string> expected = {"preparing 3", "start Keystone Keystone", "done *Keystone 1"};
  // In the package's order, whatever the order of the names.
  for (const _ORVO_SUITE_APP_INFOW& record : engine.AppRecords()) {
    const std::string name = Narrow(record.szName);
    if (name == "Beta") continue;
    expected.insert(expected.end(), {"row " + name + " installing", "start " + name + " Orvo " + name,
                                     "done " + name + " 1", "row " + name + " installed"});
  }
  expected.insert(expected.end(), {"complete", "end completed"});
  EXPECT_EQ(expected, observer.Events());

  EXPECT_EQ(1, modelTypeCalls);
  EXPECT_EQ(engine.GetRootPath(), rootWhenModelType) << "the install folder is written first";
  EXPECT_TRUE(FileExists(SuiteDataFolder() + "lock"));
  EXPECT_TRUE(RegKeyExists(std::string(kSuiteKeyPath) + "\\3.00.12"));
  EXPECT_FALSE(RegKeyExists(std::string(kSuiteKeyPath) + "\\2.90.1"));
  // The post-run work: the uninstaller copy and the installed-programs entry with the version passed in.
  EXPECT_TRUE(FileExists(SuiteDataFolder() + "Setup.exe"));
  EXPECT_EQ("3.00.12", RegReadString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                     "{CD36E28B-6023-469A-91E7-049A2874EC13}",
                                     "DisplayVersion"));
}

// While the applications' setups run, nobody else can rename the data folder away (and put a link in its
// place); afterwards the uninstaller copy replaces it as before.
TEST_F(SetupRunTest, TheDataFolderIsHeldWhileTheApplicationsRun) {
  AddApps();
  struct TryRename : RecordingObserver {
    void OnAppStarting(const AppId& app, const std::wstring& shownName) override {
      RecordingObserver::OnAppStarting(app, shownName);
      std::string folder = SuiteDataFolder();
      folder.pop_back();
      if (::MoveFileExA(folder.c_str(), (folder + ".away").c_str(), 0)) {
        ++renamed;
        ::MoveFileExA((folder + ".away").c_str(), folder.c_str(), 0);
      }
    }
    int renamed = 0;
  } observer;
  CSetupManager engine(m_package.Root(), false);
  CSetupHelper helper(m_package.Root(), "3.00.12");
  CSetupRun run(engine, helper, nullptr);
  EXPECT_EQ(RunResult::kCompleted, run.Install(All(engine), observer));
  EXPECT_EQ(0, observer.renamed);
  EXPECT_TRUE(FileExists(SuiteDataFolder() + "Setup.exe"));
}

TEST_F(SetupRunTest, SuiteProgramsThatWillNotCloseEndTheRunBeforeAnyChange) {
  AddApps();
  SuiteAppProcess wattline;
  // A suite program is one below the install folder.
  MakeFolders(DefaultInstallFolder());
  ASSERT_TRUE(CopyFileTo(BinDir() + "WattlineShortcut.exe", DefaultInstallFolder() + "WattlineShortcut.exe"));
  ASSERT_TRUE(wattline.Start(DefaultInstallFolder() + "WattlineShortcut.exe", "/nowindow /linger=60000"));
  // Listed by its name once it has logged its start.
  ASSERT_TRUE(WaitUntil([&] { return !m_log.Starts().empty(); }));
  CSetupManager engine(m_package.Root(), false);
  CSetupHelper helper(m_package.Root(), "3.00.12");
  int modelTypeCalls = 0;
  CSetupRun run(engine, helper, [&] { ++modelTypeCalls; });
  RecordingObserver observer;

  EXPECT_EQ(RunResult::kAppsRunning, run.Install(All(engine), observer));
  EXPECT_EQ(std::vector<std::string>{"end apps running"}, observer.Events());
  EXPECT_EQ(0, modelTypeCalls);
  EXPECT_EQ(1u, m_log.Starts().size()) << "no setup program ran";
  EXPECT_FALSE(FileExists(SuiteDataFolder() + "lock"));
  EXPECT_EQ("", RegReadString(kSuiteKeyPath, "RootPath"));

  EXPECT_EQ(RunResult::kAppsRunning, run.Uninstall(All(engine), observer));
  EXPECT_EQ((std::vector<std::string>{"end apps running", "end apps running"}), observer.Events());
}

TEST_F(SetupRunTest, UninstallOfEverythingReportsEachResultAndRemovesTheSuite) {
  AddApps("Beta");
  ASSERT_NO_FATAL_FAILURE(InstallAll());
  CSetupManager engine(m_package.Root(), true);
  CSetupHelper helper(m_package.Root(), "3.00.12");
  CSetupRun run(engine, helper, nullptr);
  ASSERT_EQ(3u, engine.GetAppCount());
  RecordingObserver observer;

  EXPECT_EQ(RunResult::kAppsFailed, run.Uninstall(All(engine), observer));

  std::vector<std::string> expected = {"preparing 4"};
  for (const _ORVO_SUITE_APP_INFOW& record : engine.AppRecords()) {
    const std::string name = Narrow(record.szName);
    // Beta leaves its answer file: the uninstall reports kSetupAnswerFileLeft and fails; the row is done
    // anyway and the run goes on.
    expected.insert(expected.end(), {"row " + name + " uninstalling", "start " + name + " Orvo " + name});
    if (name == "Beta") {
      expected.insert(expected.end(), {"done Beta 3", "failed Beta: uninstall result"});
    } else {
      expected.push_back("done " + name + " 1");
    }
    expected.push_back("row " + name + " uninstalled");
  }
  expected.insert(expected.end(), {"start Keystone Keystone", "done *Keystone 1", "complete", "end apps failed"});
  EXPECT_EQ(expected, observer.Events());
  EXPECT_FALSE(RegKeyExists(kSuiteKeyPath));
  EXPECT_FALSE(FolderExists(SuiteShortcutFolder()));
}

// An application's install fails when its setup program cannot be started or leaves its sub-key of the
// suite key without "AppSetup" or "Uninstall", whatever its exit code says. The run goes on as ever.
TEST_F(SetupRunTest, InstallFailuresAreJudgedByWhatTheSetupLeftAndTheRunGoesOn) {
  m_package.AddStandardApps([](const std::string& name) {
    if (name == "Gamma") return std::string("NoRegistration=1\r\n");
    if (name == "Alpha") return std::string("ExitCode=1603\r\n");  // says it failed, but registered
    return std::string();
  });
  ASSERT_TRUE(::DeleteFileA((m_package.Root() + "Beta\\AppSetup\\Setup.exe").c_str()));
  CSetupManager engine(m_package.Root(), false);
  CSetupHelper helper(m_package.Root(), "3.00.12");
  CSetupRun run(engine, helper, nullptr);
  RecordingObserver observer;

  EXPECT_EQ(RunResult::kAppsFailed, run.Install(All(engine), observer));

  std::vector<std::string> failures;
  for (const std::string& event : observer.Events()) {
    if (event.rfind("failed ", 0) == 0) failures.push_back(event);
  }
  EXPECT_EQ((std::vector<std::string>{"failed Beta: not started",
                                      "failed Gamma: not registered \"AppSetup\" and \"Uninstall\""}),
            failures);
  // Every application was handled and the post-run work done.
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Gamma"}), [&] {
    std::vector<std::string> ran;
    for (const ScopedToolLog::Start& start : m_log.Starts()) {
      const size_t end = start.commandLine.find("\\AppSetup\\Setup.exe");
      if (end == std::string::npos) continue;
      const size_t begin = start.commandLine.rfind('\\', end - 1);
      ran.push_back(start.commandLine.substr(begin + 1, end - begin - 1));
    }
    return ran;
  }());
  EXPECT_EQ("complete", observer.Events()[observer.Events().size() - 2]);
  EXPECT_TRUE(FileExists(SuiteDataFolder() + "Setup.exe"));
  // A run that failed records no version: a detection rule must not take the suite for installed at it.
  const std::string entry =
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{CD36E28B-6023-469A-91E7-049A2874EC13}";
  EXPECT_EQ("Orvo Suite 3", RegReadString(entry, "DisplayName"));
  EXPECT_EQ("", RegReadString(entry, "DisplayVersion"));
  EXPECT_FALSE(RegKeyExists(std::string(kSuiteKeyPath) + "\\3.00.12"));

  // Run again with Gamma's values in place but one of them gone: still failed.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kSuiteKeyPath) + "\\Gamma").c_str(), 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExA(key, "AppSetup", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\x"), 5));
  ::RegCloseKey(key);
  RecordingObserver again;
  EXPECT_EQ(RunResult::kAppsFailed, run.Install(Only({L"Gamma"}), again));
  EXPECT_NE(std::find(again.Events().begin(), again.Events().end(), "failed Gamma: not registered \"Uninstall\""),
            again.Events().end());
}

TEST_F(SetupRunTest, AnInstallWithEverythingAtThePackagesVersionsChangesNothing) {
  AddApps();
  ASSERT_NO_FATAL_FAILURE(InstallAll());
  ASSERT_TRUE(::DeleteFileA((SuiteDataFolder() + "lock").c_str()));  // as after the restart
  const size_t starts = m_log.Starts().size();
  CSetupManager engine(m_package.Root(), false);
  CSetupHelper helper(m_package.Root(), "3.00.12");
  int modelTypeCalls = 0;
  CSetupRun run(engine, helper, [&] { ++modelTypeCalls; });
  RecordingObserver observer;

  EXPECT_EQ(RunResult::kCompleted, run.Install(Only({}), observer));

  EXPECT_EQ((std::vector<std::string>{"preparing 0", "complete", "end completed"}), observer.Events());
  EXPECT_EQ(starts, m_log.Starts().size()) << "no setup program ran, the central application's neither";
  EXPECT_EQ(0, modelTypeCalls);
  EXPECT_FALSE(FileExists(SuiteDataFolder() + "lock")) << "no restart is pending for nothing";
}

TEST_F(SetupRunTest, UninstallOfSomeKeepsTheCentralApplicationAndTheSuite) {
  AddApps();
  ASSERT_NO_FATAL_FAILURE(InstallAll());
  CSetupManager engine(m_package.Root(), true);
  CSetupHelper helper(m_package.Root(), "3.00.12");
  CSetupRun run(engine, helper, nullptr);
  RecordingObserver observer;

  EXPECT_EQ(RunResult::kCompleted, run.Uninstall(Only({L"Beta"}), observer));

  EXPECT_EQ((std::vector<std::string>{"preparing 1", "row Beta uninstalling", "start Beta Orvo Beta", "done Beta 1",
                                      "row Beta uninstalled", "complete", "end completed"}),
            observer.Events());
  EXPECT_TRUE(RegKeyExists(std::string(kSuiteKeyPath) + "\\Keystone"));
  EXPECT_FALSE(RegKeyExists(std::string(kSuiteKeyPath) + "\\Beta"));
  EXPECT_TRUE(FolderExists(SuiteShortcutFolder()));
}

}  // namespace
