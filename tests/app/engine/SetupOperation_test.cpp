/*
 * Runs real install, uninstall and wait code against a substitute setup program, then checks
 * result codes, command lines, registry state and the pauses the code asked for. The fixture gives
 * a test a fresh suite registry key, an install root and a tool log; the started programs write
 * their starts to that log and StartsOf reads them back. QuickClock stands in for the engine's
 * clock, recording sleeps and waits and shortening them, so minutes of polling pass quickly and
 * can be counted. Uninstall tests first install through the engine under a separate clock, which
 * keeps the installation's pauses out of the counts they check. Some wait tests skip the package
 * and call the shared waits directly on files or processes they made themselves.
 */
#include <gtest/gtest.h>
#include <windows.h>
// windows.h first

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/DataFolder.h"
#include "engine/SetupManager.h"
#include "engine/SetupOperation.h"
#include "engine/SuiteKeys.h"
#include "support/FixturePackage.h"
#include "support/QuickClock.h"
#include "support/TestUtil.h"
#include "system/ProcessList.h"
#include "system/UniqueHandle.h"

using orvotest::AppSetupIniText;
using orvotest::FixtureApp;
using orvotest::FixturePackage;

namespace {

// sizeof counts the terminating zero, so taking off 2 also drops the last character, the backslash
// after which the tests append an application name. The registry calls in SetUp and TearDown get
// the key path without it.
const std::string kSuiteKeyPath = std::string(suite::kSuiteKey).substr(0, sizeof suite::kSuiteKey - 2);

// Exposes the shared waits for direct tests.
class ProbeOperation : public BasicSetupOperation {
public:
  // The tests call the waits themselves, so this override just answers with a fixed code and
  // starts nothing.
  SetupResult Execute(const std::wstring&, bool) override { return kSetupNothingToDo; }
  using BasicSetupOperation::StopCompatibilityService;
  using BasicSetupOperation::WaitForFileRemoval;
  using BasicSetupOperation::WaitForSetupProcesses;
};

// One line of the tool log, split at its bars: program file name, full command line, folder.
struct ToolStart {
  std::string exe;
  std::string commandLine;
  std::string folder;
};

// Ends the Set????.tmp helper copies a test left running, so the next test's waits do not see them.
void EndTemporarySetupProcesses() {
  // Works on a snapshot of ids: a process may have ended or be closed to us by the time it is
  // opened, and is then passed over.
  std::vector<DWORD> ids;
  if (!rook::ListProcessIds(ids)) return;
  for (const DWORD pid : ids) {
    rook::ScopedHandle process(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid));
    if (!process) continue;
    const std::wstring name = rook::GetProcessBaseName(process.Get());
    // 3 characters of "Set", 4 free ones and 4 of ".tmp" make 11, so the extension starts at index
    // 7. SetABCD.tmp matches; SetABCDE.tmp has 12 characters and does not. The comparison is
    // case-sensitive and looks at the name alone, not at the folder.
    if (name.size() == 11 && name.compare(0, 3, L"Set") == 0 && name.compare(7, 4, L".tmp") == 0) {
      ::TerminateProcess(process.Get(), 1);
      ::WaitForSingleObject(process.Get(), 5000);
    }
  }
}

size_t CountOf(const std::vector<DWORD>& values, DWORD value) {
  return static_cast<size_t>(std::count(values.begin(), values.end(), value));
}

// Works on the real registry under HKEY_LOCAL_MACHINE, so the tests need the right to write there,
// and two runs at once on one machine would disturb each other's keys.
class SetupOperation : public ::testing::Test {
protected:
  void SetUp() override {
    // Clears what an aborted run may have left behind, since TearDown does not run after a crash.
    orvotest::RegDeleteTree(kSuiteKeyPath);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteKeyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                               nullptr, &key, nullptr));
    // RootPath decides where applications get installed: InstallDir builds its expected folders
    // from the same root. The stored size includes the terminating zero, as REG_SZ data should.
    // The log path set below goes through the environment because child processes inherit it.
    const std::string root = m_root.Path();
    ::RegSetValueExA(key, "RootPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                     static_cast<DWORD>(root.size() + 1));
    ::RegCloseKey(key);
    ::SetEnvironmentVariableA("ORVO_TOOL_LOG", ToolLogPath().c_str());
  }
  void TearDown() override {
    // Must come while the temporary folders still exist: Windows does not delete the file of a
    // running program, and the fixture's folder members are destroyed only after TearDown.
    EndTemporarySetupProcesses();
    ::SetEnvironmentVariableA("ORVO_TOOL_LOG", nullptr);
    orvotest::RegDeleteTree(kSuiteKeyPath);
  }

  // Kept apart from the install root, so removing an application cannot take the log with it.
  std::string ToolLogPath() const { return m_logs.Path() + "tools.log"; }
  std::string InstallDir(const std::string& name) const { return m_root.Path() + name + "\\"; }

  // The starts the substitutes recorded, in order, for one program file name.
  std::vector<ToolStart> StartsOf(const std::string& exe) const {
    std::vector<ToolStart> starts;
    for (const std::string& line : orvotest::ReadLines(ToolLogPath())) {
      // The outer bars delimit the fields, so a command line may contain bars itself:
      // "Setup.exe|a|b|C:\x" gives the command line "a|b" and the folder "C:\x". A line with fewer
      // than two bars is skipped, and the program name must match exactly.
      const size_t first = line.find('|');
      const size_t last = line.rfind('|');
      if (first == std::string::npos || last == first || line.substr(0, first) != exe) continue;
      starts.push_back({line.substr(0, first), line.substr(first + 1, last - first - 1), line.substr(last + 1)});
    }
    return starts;
  }

  // Installs the package's application through the engine, with a clock of its own.
  void InstallThroughEngine(const FixturePackage& pkg) {
    // This clock goes out of scope on return, so a test that installs its own clock afterwards
    // starts counting from zero.
    orvotest::QuickClock clock;
    orvotest::ScopedClock scope(&clock);
    CSetupManager engine(pkg.Root(), false);
    ASSERT_EQ(1u, engine.GetAppCount());
    ASSERT_EQ(kSetupDone, engine.Execute(engine.GetAppInfo(0).szSetupPath, false));
  }

  orvotest::TempDir m_root;
  orvotest::TempDir m_logs;
};

TEST_F(SetupOperation, InstallRunsTheSetupProgramWithTheLogPath) {
  FixturePackage pkg;
  const std::string appSetup = pkg.AddApp(FixtureApp("Alpha", AppSetupIniText("Alpha", "1.5")));
  orvotest::QuickClock clock;
  orvotest::ScopedClock scope(&clock);
  // Called directly, without the engine, so the exact list of pauses below belongs to this one
  // operation.
  InstallOperation install;
  EXPECT_EQ(kSetupDone, install.Execute(orvotest::Widen(appSetup + "Setup.exe"), true));

  const std::string log = orvotest::Narrow(GetInstallLogPath());
  EXPECT_EQ(GetCommonDataFolder() + "install.log", log);
  const auto starts = StartsOf("Setup.exe");
  ASSERT_EQ(1u, starts.size());
  // The flag passed as true leaves no trace here: an install has no counterpart to the
  // uninstaller's -removeall.
  EXPECT_EQ("\"" + appSetup + "Setup.exe\" -s -f2\"" + log + "\"", starts[0].commandLine);

  const std::string key = std::string(suite::kSuiteKey) + "Alpha";
  EXPECT_EQ(InstallDir("Alpha") + "AppSetup", orvotest::RegReadString(key, "AppSetup"));
  EXPECT_EQ(InstallDir("Alpha") + "Uninstall.exe", orvotest::RegReadString(key, "Uninstall"));
  EXPECT_TRUE(orvotest::FileExists(InstallDir("Alpha") + "setup.iss"));
  EXPECT_NE(std::string::npos, orvotest::ReadTextFile(log).find("Alpha 1.5 installed"));

  // Compatibility service (missing under Wine): four polls and the final pause; then the settle pause.
  EXPECT_EQ((std::vector<DWORD>{500, 500, 500, 500, 500, 3000}), clock.Sleeps());
  // Requests holds sleeps and waits together, told apart by isWait. Exactly one endless wait is
  // expected, so the run of the setup program has no time limit, unlike the wait for its helpers.
  const std::vector<orvotest::QuickClock::Request> requests = clock.Requests();
  ASSERT_FALSE(requests.empty());
  const auto waits = std::count_if(requests.begin(), requests.end(),
                                   [](const orvotest::QuickClock::Request& r) { return r.isWait && r.ms == INFINITE; });
  EXPECT_EQ(1, waits);
}

TEST_F(SetupOperation, UninstallPassesRemoveAllOnlyWhenAsked) {
  // Each pass installs anew because the uninstall removes everything. The log is deleted after the
  // install; otherwise the second pass would still find the first pass's Uninstall.exe line and
  // count 2 starts.
  for (const bool removeAll : {false, true}) {
    FixturePackage pkg;
    pkg.AddApp(FixtureApp("Beta", AppSetupIniText("Beta", "2.0")));
    InstallThroughEngine(pkg);
    ::DeleteFileA(ToolLogPath().c_str());

    orvotest::QuickClock clock;
    orvotest::ScopedClock scope(&clock);
    // Opened with true, the engine offers the installed application and Execute takes its name;
    // InstallThroughEngine passes false and a setup path instead.
    CSetupManager engine(pkg.Root(), true);
    ASSERT_EQ(1u, engine.GetAppCount());
    EXPECT_STREQ(L"2.0", engine.GetAppInfo(0).szInstalledVersion);
    EXPECT_EQ(kSetupDone, engine.Execute(L"Beta", removeAll));

    const auto starts = StartsOf("Uninstall.exe");
    ASSERT_EQ(1u, starts.size());
    const std::string dir = InstallDir("Beta");
    // -removeall sits between -u and -f1, with its own trailing space, so leaving it out does not
    // leave a double space.
    EXPECT_EQ("\"" + dir + "Uninstall.exe\" -s -u " + (removeAll ? "-removeall " : "") + "-f1\"" + dir + "setup.iss\"",
              starts[0].commandLine);
    EXPECT_FALSE(orvotest::RegKeyExists(std::string(suite::kSuiteKey) + "Beta"));
    EXPECT_FALSE(orvotest::FolderExists(dir));
    // The 1000 ms pause belongs to the wait for the answer file alone, so counting that value
    // isolates this wait from the other pauses.
    EXPECT_EQ(0u, CountOf(clock.Sleeps(), 1000)) << "answer file was gone at once";
  }
}

TEST_F(SetupOperation, UninstallWaitsForTheAnswerFileThenGivesUp) {
  FixturePackage pkg;
  pkg.AddApp(FixtureApp("Gamma", AppSetupIniText("Gamma", "1.0", "", "KeepAnswerFile=1\r\n")));
  InstallThroughEngine(pkg);
  orvotest::QuickClock clock;
  orvotest::ScopedClock scope(&clock);
  UnInstallOperation uninstall;
  // The uninstaller did its work, as the missing registry key below shows, yet the leftover
  // setup.iss turns the result into a code of its own.
  EXPECT_EQ(kSetupAnswerFileLeft, uninstall.Execute(L"Gamma", false));
  // 300 polls of 1000 ms are a limit of five minutes in requested time.
  EXPECT_EQ(300u, CountOf(clock.Sleeps(), 1000));
  EXPECT_TRUE(orvotest::FileExists(InstallDir("Gamma") + "setup.iss"));
  EXPECT_FALSE(orvotest::RegKeyExists(std::string(suite::kSuiteKey) + "Gamma"));
}

TEST_F(SetupOperation, UninstallReportsAHelperProcessThatOutlivesItsLimit) {
  FixturePackage pkg;
  pkg.AddApp(FixtureApp("Delta", AppSetupIniText("Delta", "1.0")));
  InstallThroughEngine(pkg);
  // The installed copy's knobs drive the uninstall: a helper copy living far beyond 180 ms of quick clock.
  orvotest::WriteTextFile(InstallDir("Delta") + "AppSetup\\AppSetup.ini",
                          AppSetupIniText("Delta", "1.0", "", "LingerMs=20000\r\n"));
  // The default clock runs a thousand times faster: the 180000 ms limit becomes 180 ms, while the
  // helper really lives 20 s. TearDown ends that helper.
  orvotest::QuickClock clock;
  orvotest::ScopedClock scope(&clock);
  UnInstallOperation uninstall;
  EXPECT_EQ(kSetupHelperTimeout, uninstall.Execute(L"Delta", false));
  const auto& requests = clock.Requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                          [](const orvotest::QuickClock::Request& r) { return r.isWait && r.ms == 180000; }));
}

TEST_F(SetupOperation, UninstallWaitsForAHelperProcessThatEndsInTime) {
  FixturePackage pkg;
  pkg.AddApp(FixtureApp("Epsilon", AppSetupIniText("Epsilon", "1.0")));
  InstallThroughEngine(pkg);
  // Written after the install, so the lingering affects only the uninstall.
  orvotest::WriteTextFile(InstallDir("Epsilon") + "AppSetup\\AppSetup.ini",
                          AppSetupIniText("Epsilon", "1.0", "", "LingerMs=1500\r\n"));
  // A tenth of the real times: 300 ms settle pause, then up to 18 s for the 1.5 s helper.
  orvotest::QuickClock clock(10);
  // The scale has to fit on both sides. The helper must outlive the 300 ms settle pause, or there
  // would be nothing to wait for, and end before the limit; at the default scale the limit of 180
  // ms would run out before its 1500 ms.
  orvotest::ScopedClock scope(&clock);
  UnInstallOperation uninstall;
  EXPECT_EQ(kSetupDone, uninstall.Execute(L"Epsilon", false));
  const auto& requests = clock.Requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                          [](const orvotest::QuickClock::Request& r) { return r.isWait && r.ms == 180000; }));
  EXPECT_TRUE(StartsOf("Uninstall.exe").size() == 1u);
  // Once the helper has ended, the next look at the process list comes after a pause, not at full speed.
  EXPECT_EQ(1u, CountOf(clock.Sleeps(), 200));
}

// Only a Set????.tmp running from the temporary folder is a setup's helper: one elsewhere (any user can
// start a program of that name, and keep restarting it) never keeps the run waiting.
TEST_F(SetupOperation, OnlySetFourCharactersTmpCountsAsAHelperProcess) {
  struct Case {
    const char* name;
    // inTemp picks the folder the program runs from; waited says whether the wait must notice it.
    bool inTemp;
    bool waited;
  };
  for (const Case& c : {Case{"Setup.exe", true, false}, Case{"SetABCD.tmp", true, true},
                        Case{"SetABCDE.tmp", true, false}, Case{"SetABCD.tmp", false, false}}) {
    orvotest::TempDir tempDir;
    // Outside the temporary folder: a folder of its own at the drive's top, as anyone may make one.
    const std::string outside = "C:\\orvo_outside_" + std::to_string(::GetCurrentProcessId()) + "\\";
    if (!c.inTemp) {
      ASSERT_TRUE(::CreateDirectoryA(outside.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    }
    const std::string exe = (c.inTemp ? tempDir.Path() : outside) + c.name;
    ASSERT_TRUE(orvotest::CopyFileTo(orvotest::BinDir() + orvotest::kAppSetupSubExe, exe));
    // A linger of 20 s outlasts the shortened limit by far, so a process that is noticed always
    // ends in a timeout.
    std::string cmd = "\"" + exe + "\" -linger 20000";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(::CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));

    orvotest::QuickClock clock;
    orvotest::ScopedClock scope(&clock);
    ProbeOperation probe;
    // A noticed process runs into the limit and gives false; an ignored one gives true straight
    // away.
    EXPECT_EQ(!c.waited, probe.WaitForSetupProcesses()) << c.name;
    // Requests minus sleeps leaves the waits on a process handle: one for the real helper, none
    // for the lookalikes.
    EXPECT_EQ(c.waited ? 1u : 0u, clock.Requests().size() - clock.Sleeps().size()) << c.name;

    ::TerminateProcess(pi.hProcess, 1);
    ::WaitForSingleObject(pi.hProcess, 5000);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    // Only after the process has ended, as its program file cannot be deleted while it runs.
    if (!c.inTemp) orvotest::RemoveTree(outside);
  }
}

// A helper copy that has ended is still listed while another program holds its handle: the wait must not
// take it for a running one (the test holds the handle, as an antivirus or a debugger would).
TEST_F(SetupOperation, AHelperProcessThatHasEndedIsNotWaitedFor) {
  orvotest::TempDir dir;
  const std::string exe = dir.Path() + "SetABCD.tmp";
  ASSERT_TRUE(orvotest::CopyFileTo(orvotest::BinDir() + orvotest::kAppSetupSubExe, exe));
  std::string cmd = "\"" + exe + "\" -linger 0";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(::CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  rook::ScopedHandle thread(pi.hThread);
  // Holding this handle keeps the ended process object alive, which is the very state under test.
  rook::ScopedHandle process(pi.hProcess);
  ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(process.Get(), 10000));
  std::vector<DWORD> ids;
  ASSERT_TRUE(rook::ListProcessIds(ids));
  // Checks that the precondition really holds; without the id in the list the test would pass and
  // prove nothing.
  if (std::find(ids.begin(), ids.end(), pi.dwProcessId) == ids.end()) {
    GTEST_SKIP() << "this system drops an ended process from the process list even while a handle to it is "
                    "open (Wine does), so the case cannot arise here";
  }

  orvotest::QuickClock clock;
  orvotest::ScopedClock scope(&clock);
  ProbeOperation probe;
  HANDLE done = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, done);
  bool result = false;
  // Runs on a second thread so that a wait that never returns shows up as a failed check instead
  // of hanging the whole test run.
  std::thread waiter([&] {
    result = probe.WaitForSetupProcesses();
    ::SetEvent(done);
  });
  // A direct system call, so these 10 s are real time and not shortened by the clock.
  const bool returned = ::WaitForSingleObject(done, 10000) == WAIT_OBJECT_0;
  // Letting the ended process go releases a wait that went on spinning.
  process.Reset();
  thread.Reset();
  // The thread uses result, probe and done by reference, so it has to finish before they are read
  // or closed. The last check below allows at most one request that is not a sleep.
  waiter.join();
  ::CloseHandle(done);
  EXPECT_TRUE(returned) << "still waiting 10 s after the helper had ended";
  EXPECT_TRUE(result);
  // No pass without its pause.
  EXPECT_GE(clock.Sleeps().size() + 1, clock.Requests().size());
}

// The longest path the system lets a program have: 259 characters and the terminating zero.
TEST_F(SetupOperation, UninstallStartsAnUninstallerWhosePathHasFullLength) {
  std::string folder = m_root.Path() + "Long";
  // sizeof gives 15 for the 14 characters and the zero, so the folder is padded to 260 - 1 - 15 +
  // 1 = 245 characters. The backslash makes 246 and the 13 of Uninstall.exe make 259. The install
  // root must be short enough for padding, not cutting, to happen.
  folder.resize(MAX_PATH - 1 - sizeof "\\Uninstall.exe" + 1, 'x');
  folder += '\\';
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  const std::string uninstaller = folder + "Uninstall.exe";
  ASSERT_EQ(static_cast<size_t>(MAX_PATH - 1), uninstaller.size());
  ASSERT_TRUE(orvotest::CopyFileTo(orvotest::BinDir() + orvotest::kAppSetupSubExe, uninstaller));
  HKEY key = nullptr;
  // Only the Uninstall value is written, with no installation behind it: the uninstall needs
  // nothing more to find its program. No setup.iss exists either, so the wait for it ends at once.
  ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(suite::kSuiteKey) + "Long").c_str(), 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  ::RegSetValueExA(key, "Uninstall", 0, REG_SZ, reinterpret_cast<const BYTE*>(uninstaller.c_str()),
                   static_cast<DWORD>(uninstaller.size() + 1));
  ::RegCloseKey(key);

  orvotest::QuickClock clock;
  orvotest::ScopedClock scope(&clock);
  UnInstallOperation uninstall;
  EXPECT_EQ(kSetupDone, uninstall.Execute(L"Long", false));
  const auto starts = StartsOf("Uninstall.exe");
  ASSERT_EQ(1u, starts.size());
  // The command line holds two such long paths and so exceeds MAX_PATH; that limit applies to a
  // path, not to a command line.
  EXPECT_EQ("\"" + uninstaller + "\" -s -u -f1\"" + folder + "setup.iss\"", starts[0].commandLine);
}

TEST_F(SetupOperation, FailuresThatMustNotLookLikeSuccess) {
  FixturePackage pkg;
  // The package lists the application, but its setup program is left out.
  const std::string missing = pkg.AddApp(FixtureApp("Missing", AppSetupIniText("Missing", "1.0")).NoSetup());
  const std::string key = std::string(suite::kSuiteKey);
  HKEY raw = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (key + "NoValue").c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &raw, nullptr));
  ::RegCloseKey(raw);
  // This key names an uninstaller in a folder that was never created, so the lookup succeeds and
  // the start fails. NoValue above fails one step earlier, at the lookup.
  ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (key + "Vanished").c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &raw, nullptr));
  const std::string gone = m_root.Path() + "Vanished\\Uninstall.exe";
  ::RegSetValueExA(raw, "Uninstall", 0, REG_SZ, reinterpret_cast<const BYTE*>(gone.c_str()),
                   static_cast<DWORD>(gone.size() + 1));
  ::RegCloseKey(raw);

  struct Case {
    const char* label;
    bool uninstall;
    std::wstring target;
    // Three outcomes are kept apart: no target given, no uninstaller registered, and a program
    // that could not be started.
    int32_t result;
  };
  const std::vector<Case> cases = {
      {"empty install target", false, L"", kSetupNothingToDo},
      {"empty uninstall target", true, L"", kSetupNothingToDo},
      {"setup program missing", false, orvotest::Widen(missing + "Setup.exe"), kSetupNotStarted},
      {"no application key", true, L"Nobody", kSetupUninstallerUnknown},
      {"no Uninstall value", true, L"NoValue", kSetupUninstallerUnknown},
      {"uninstaller missing", true, L"Vanished", kSetupNotStarted},
  };
  for (const Case& c : cases) {
    orvotest::QuickClock clock;
    orvotest::ScopedClock scope(&clock);
    InstallOperation install;
    UnInstallOperation uninstall;
    // The two operations are sibling types, so one side is cast to the base to give the
    // conditional a common type; the other then converts by itself and no copy is made.
    BasicSetupOperation& op = c.uninstall ? static_cast<BasicSetupOperation&>(uninstall) : install;
    EXPECT_EQ(c.result, op.Execute(c.target, false)) << c.label;
    // Nothing was started, so nothing was waited for.
    EXPECT_EQ(clock.Requests().size(), clock.Sleeps().size()) << c.label;
  }
}

TEST_F(SetupOperation, StopCompatibilityServicePollsFourTimesWhenTheServiceIsMissing) {
  orvotest::QuickClock clock;
  orvotest::ScopedClock scope(&clock);
  ProbeOperation probe;
  probe.StopCompatibilityService();
  // Four polls and a closing pause, the same five entries that open the list in the install test,
  // here without the 3000 ms settle pause.
  EXPECT_EQ((std::vector<DWORD>{500, 500, 500, 500, 500}), clock.Sleeps());
  EXPECT_EQ(5u, clock.Requests().size());
  RestartCompatibilityService();  // a missing service is not an error
}

TEST_F(SetupOperation, WaitForFileRemovalReturnsAtOnceForAMissingFile) {
  orvotest::TempDir dir;
  orvotest::QuickClock clock;
  orvotest::ScopedClock scope(&clock);
  ProbeOperation probe;
  EXPECT_TRUE(probe.WaitForFileRemoval(dir.PathW() + L"setup.iss"));
  // The file is looked for before the first pause, so a missing one costs no time. That also
  // leaves the clock empty for the count of 300 below.
  EXPECT_TRUE(clock.Requests().empty());
  orvotest::WriteTextFile(dir.Path() + "setup.iss", "x");
  EXPECT_FALSE(probe.WaitForFileRemoval(dir.PathW() + L"setup.iss"));
  EXPECT_EQ(300u, clock.Sleeps().size());
}

// An answer file in a folder the ANSI code page cannot spell is still there, not gone.
TEST_F(SetupOperation, WaitForFileRemovalSeesAnAnswerFileInAnyFolderName) {
  // Latin, Cyrillic and katakana. On a Western code page the last two cannot be converted, and a
  // check through the ANSI functions would look for a wrong name and report the file as gone.
  for (const wchar_t* name : {L"Orvo", L"\u041E\u0440\u0432\u043E", L"\u30AA\u30EB\u30F4\u30A9"}) {
    orvotest::TempDir dir;
    const std::wstring folder = dir.PathW() + name + L"\\";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring answerFile = folder + L"setup.iss";
    {
      // Opened without sharing, so the inner block closes the handle before the wait looks at the
      // file.
      rook::ScopedHandle file(::CreateFileW(answerFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
      ASSERT_TRUE(static_cast<bool>(file));
    }
    orvotest::QuickClock clock;
    orvotest::ScopedClock scope(&clock);
    ProbeOperation probe;
    // The file stays throughout, so false after all 300 polls is the right answer; true would mean
    // that the path was lost in a conversion.
    EXPECT_FALSE(probe.WaitForFileRemoval(answerFile)) << orvotest::Narrow(name);
    EXPECT_EQ(300u, clock.Sleeps().size()) << orvotest::Narrow(name);
    ::DeleteFileW(answerFile.c_str());
    ::RemoveDirectoryW(folder.c_str());
  }
}

}  // namespace
