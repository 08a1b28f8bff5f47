// Runs cut short: at every point where an install or an uninstall changes the machine (the quick build ends
// itself there, as TerminateProcess does), and ended from outside. Each must leave a machine whose
// uninstall entry, if there is one, starts a complete uninstaller that removes the suite, and on which the
// next install, after the restart the marker asks for, ends with the suite whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/RegUnInstall.h"
#include "engine/SuiteKeys.h"
#include "support/CutTest.h"
#include "support/RunLogFile.h"
#include "support/SetupProgramTest.h"
#include "support/TestUtil.h"
#include "support/WindowProbe.h"
#include "system/UniqueHandle.h"

using namespace orvotest;

namespace {

constexpr DWORD kRunMs = 120000;
const char kDidNotEnd[] = "The previous run did not end";
const char kRepairDone[] = "Repair of the previous run done in ";
const char* const kApps[] = {"Keystone", "Alpha"};
const char kForeignNote[] = "Notes of the machine's owner.txt";
const char kForeignLink[] = "Other Tool.lnk";
const char kForeignEntry[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other Tool";

// An environment variable of this process, which the programs it starts inherit, removed again at the end.
class ScopedEnvironment {
public:
  ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
    ::SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
  }
  ~ScopedEnvironment() { ::SetEnvironmentVariableA(m_name, nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
  const char* m_name;
};

struct Ended {
  int exitCode = -2;  // -2: not started, -1: not ended in time
  DWORD pid = 0;
};

// Every file below folder (ending in a backslash), relative to it, with its size.
void ListFiles(const std::string& folder, const std::string& below, std::vector<std::pair<std::string, DWORD>>& files) {
  WIN32_FIND_DATAA data;
  const rook::ScopedFindHandle find(::FindFirstFileA((folder + below + "*").c_str(), &data));
  if (!find) return;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListFiles(folder, below + name + "\\", files);
    } else {
      files.emplace_back(below + name, data.nFileSizeLow);
    }
  } while (::FindNextFileA(find.Get(), &data));
}

// Milliseconds since midnight of a log line's stamp (yyyy-MM-dd HH:mm:ss.fff).
int StampMs(const std::string& stamp) {
  if (stamp.size() < 23) return 0;
  return ((std::stoi(stamp.substr(11, 2)) * 60 + std::stoi(stamp.substr(14, 2))) * 60 +
          std::stoi(stamp.substr(17, 2))) *
             1000 +
         std::stoi(stamp.substr(20, 3));
}

// How long one application's step took in a run's log: from its "Installing" line to its result; -1 when
// the log lacks either.
int AppStepMs(const RunLogFile& log, const std::string& shown, const std::string& name) {
  int from = -1;
  for (size_t i = 0; i < log.lines.size(); ++i) {
    if (log.lines[i] == "Installing " + shown) from = StampMs(log.stamps[i]);
    if (from >= 0 && log.lines[i].rfind(name + ": install", 0) == 0) return StampMs(log.stamps[i]) - from;
  }
  return -1;
}

int FailedParts() {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed() ? 1 : 0;
  return failed;
}

class CutRun : public SetupProgramTest {
protected:
  // Keystone and Alpha: the fewest applications with a central one and a listed one. alphaRunMs: how long
  // Alpha's setup runs.
  void MakeCutPackage(int alphaRunMs = 0) {
    SuitePackageOptions options;
    options.withSkin = false;     // silent runs only
    options.withDrivers = false;  // no helper service, whose start costs Wine a second at every run
    SuitePackage& package = MakePackage(options);
    const std::string knobs = "RunMs=" + std::to_string(alphaRunMs) + "\r\n";
    package.AddApp(FixtureApp("Keystone", AppSetupIniText("Keystone", "3.00.12", "Size=40MB\r\n")));
    package.AddApp(
        FixtureApp("Alpha", AppSetupIniText("Alpha", "1.0", "DisplayName=Orvo Alpha\r\nSize=10MB\r\n", knobs)));
  }

  // Starts exe with args, cut at cutAt when given, the points it passes listed in pointsFile when given.
  Ended Run(const std::string& exe, const std::string& args, const std::string& cutAt = "",
            const std::string& pointsFile = "") {
    const ScopedEnvironment at("ORVO_CUT_AT", cutAt);
    const ScopedEnvironment log("ORVO_CUT_LOG", pointsFile);
    const ULONGLONG start = ::GetTickCount64();
    SetupRun run;
    Ended ended;
    if (!run.Start(exe, args)) return ended;
    ended.pid = run.Pid();
    ended.exitCode = run.WaitForExit(kRunMs);
    m_runMs += ::GetTickCount64() - start;
    EXPECT_TRUE(run.Boxes().empty()) << "a silent run showed a box";
    return ended;
  }
  Ended Install(const std::string& cutAt = "", const std::string& pointsFile = "") {
    return Run(Package().SetupExe(), "-s -a", cutAt, pointsFile);
  }
  Ended Uninstall(const std::string& cutAt = "", const std::string& pointsFile = "") {
    return Run(SuiteDataFolder() + "Setup.exe", "-u -s", cutAt, pointsFile);
  }

  // The restart every run's marker asks for; what the suite's runs left running ends first.
  void Restart() {
    const ULONGLONG start = ::GetTickCount64();
    EndProcessesBelow(Package().Root(), 5000);
    EndProcessesBelow(SuiteDataFolder(), 5000);
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    const rook::ScopedHandle boot = StartProgram(std::string(system) + "\\wineboot.exe", "-r");
    ASSERT_TRUE(boot) << ::GetLastError();
    const DWORD waited = ::WaitForSingleObject(boot.Get(), 120000);
    DWORD code = 0;
    ::GetExitCodeProcess(boot.Get(), &code);
    ASSERT_EQ(WAIT_OBJECT_0, waited) << "wait " << waited << " error " << ::GetLastError();
    ASSERT_EQ(0u, code) << "wineboot exit code " << code;
    m_restartMs += ::GetTickCount64() - start;
  }

  // The first install, then what the machine's owner keeps beside the suite.
  void InstallSuite(const std::string& pointsFile = "") {
    ASSERT_EQ(3010, Install("", pointsFile).exitCode);
    m_root = RegReadString(suite::kSuiteKey, "RootPath");
    ASSERT_FALSE(m_root.empty());
    ASSERT_TRUE(WriteTextFile(m_root + kForeignNote, "kept"));
    std::string vendorPrograms = SuiteShortcutFolder();
    vendorPrograms.erase(vendorPrograms.find_last_of('\\', vendorPrograms.size() - 2) + 1);
    m_foreignLink = vendorPrograms + kForeignLink;
    ASSERT_TRUE(WriteTextFile(m_foreignLink, "kept"));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kForeignEntry, 0, nullptr, 0, KEY_ALL_ACCESS,
                                               nullptr, &key, nullptr));
    ::RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>("Other Tool"), 11);
    ::RegCloseKey(key);
    Restart();
  }

  // The points a run passes, in order, read from its points file.
  static std::vector<std::string> Points(const std::string& file) {
    std::vector<std::string> points;
    for (const std::string& line : ReadLines(file)) {
      if (!line.empty()) points.push_back(line);
    }
    return points;
  }
  // Those ORVO_CUT_POINTS names (separated by commas), to look at a few; all when it is not set.
  static std::vector<std::string> Chosen(const std::vector<std::string>& points) {
    char only[4096] = {};
    if (::GetEnvironmentVariableA("ORVO_CUT_POINTS", only, sizeof only) == 0) return points;
    const std::string chosen = "," + std::string(only) + ",";
    std::vector<std::string> kept;
    for (const std::string& point : points) {
      if (chosen.find("," + point + ",") != std::string::npos) kept.push_back(point);
    }
    return kept;
  }

  // No journal of a run is left once a run has ended.
  static void ExpectNoJournal() {
    for (const char* value : {"Orvo Suite III run", "Orvo Suite III swap", "Orvo Suite III entry"}) {
      EXPECT_TRUE(RegReadString("SOFTWARE\\VINTRAL", value).empty()) << value;
    }
  }

  void ExpectForeignKept() {
    EXPECT_TRUE(FileExists(m_root + kForeignNote));
    EXPECT_TRUE(FileExists(m_foreignLink));
    EXPECT_TRUE(RegKeyExists(kForeignEntry));
  }

  // The data folder holds every file of the package, each of its size.
  void ExpectCompleteUninstaller(const std::string& folder) {
    std::vector<std::pair<std::string, DWORD>> package;
    ListFiles(Package().Root(), "", package);
    ASSERT_FALSE(package.empty());
    for (const auto& file : package) {
      // The substitutes' own records of their starts, which grow beside them.
      if (file.first.size() > 4 && file.first.compare(file.first.size() - 4, 4, ".log") == 0) continue;
      WIN32_FILE_ATTRIBUTE_DATA copy = {};
      ASSERT_TRUE(::GetFileAttributesExA((folder + file.first).c_str(), GetFileExInfoStandard, &copy))
          << folder + file.first << " is missing";
      EXPECT_EQ(file.second, copy.nFileSizeLow) << folder + file.first;
    }
  }

  // The entry's uninstaller when there is an entry (empty otherwise), after checking the entry is whole.
  std::string EntryUninstaller() {
    const std::string key = CRegUnInstall::CurrentEntryKey();
    if (!RegKeyExists(key)) return {};
    for (const char* value : {"DisplayName", "UninstallString", "QuietUninstallString", "DisplayIcon", "Publisher",
                              "DisplayVersion", "ModifyPath"}) {
      EXPECT_FALSE(RegReadString(key, value).empty()) << "the entry lacks " << value;
    }
    const std::string quiet = RegReadString(key, "QuietUninstallString");
    if (quiet.size() < 2 || quiet[0] != '"' || quiet.find('"', 1) == std::string::npos) return {};
    return quiet.substr(1, quiet.find('"', 1) - 1);
  }

  // What a reader of the installed-programs list sees: at most one entry of the suite (a key with its
  // display name), and that one whole.
  void ExpectNoHalfEntry() {
    const std::string base = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    int listed = 0;
    for (const std::string& name : RegSubKeys(base)) {
      if (RegReadString(base + name, "DisplayName") != "Orvo Suite 3") continue;
      ++listed;
      for (const char* value : {"UninstallString", "QuietUninstallString", "DisplayIcon", "Publisher", "DisplayVersion",
                                "ModifyPath", "InstallLocation"}) {
        EXPECT_FALSE(RegReadString(base + name, value).empty()) << name << " is listed without " << value;
      }
    }
    EXPECT_LE(listed, 1);
  }

  // The next start's log says the cut run did not end, and how long its repair took.
  void ExpectToldAndRepaired(DWORD pid) {
    const RunLogFile log = FindRunLog(pid);
    EXPECT_TRUE(log.Has(kDidNotEnd)) << log.All();
    const std::string done = log.Find(kRepairDone);
    if (!done.empty()) m_repairMs.push_back(std::stoi(done.substr(done.find(kRepairDone) + sizeof kRepairDone - 1)));
  }

  // The entry's uninstaller, run silently, removes the suite (what the machine's owner keeps stays); then
  // the restart it asks for. False when there was no entry.
  bool UninstallThroughTheEntry(bool toldOfTheCut) {
    const std::string uninstaller = EntryUninstaller();
    if (uninstaller.empty()) return false;
    std::string folder = uninstaller.substr(0, uninstaller.find_last_of('\\') + 1);
    EXPECT_EQ(SuiteDataFolder(), folder);
    ExpectCompleteUninstaller(folder);
    const Ended ended = Run(uninstaller, "-u -s");
    EXPECT_TRUE(ended.exitCode == 0 || ended.exitCode == 3010) << ended.exitCode;
    if (toldOfTheCut) ExpectToldAndRepaired(ended.pid);
    EXPECT_FALSE(RegKeyExists(suite::kSuiteKey));
    EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
    EXPECT_FALSE(RegKeyExists(CRegUnInstall::StagingEntryKey()));
    EXPECT_FALSE(FolderExists(SuiteShortcutFolder()));
    for (const char* app : kApps) EXPECT_FALSE(FolderExists(m_root + app + "\\AppSetup")) << app;
    ExpectNoJournal();
    ExpectForeignKept();
    Restart();
    const std::string data = SuiteDataFolder();
    EXPECT_FALSE(FolderExists(data));
    EXPECT_FALSE(FolderExists(data.substr(0, data.size() - 1) + ".new"));
    EXPECT_FALSE(FolderExists(data.substr(0, data.size() - 1) + ".old"));
    return true;
  }

  // A silent install ends with the suite whole: every application, one uninstaller copy, one entry, the two
  // shortcuts, what the owner keeps; then the restart it asks for.
  void InstallAndExpectWhole(bool toldOfTheCut) {
    const Ended ended = Install();
    EXPECT_EQ(3010, ended.exitCode);
    if (toldOfTheCut) ExpectToldAndRepaired(ended.pid);
    for (const char* app : kApps) {
      const std::string key = std::string(suite::kSuiteKey) + app;
      EXPECT_FALSE(RegReadString(key, "AppSetup").empty()) << app;
      EXPECT_FALSE(RegReadString(key, "Uninstall").empty()) << app;
      EXPECT_TRUE(FolderExists(m_root + app + "\\AppSetup")) << app;
    }
    const std::string data = SuiteDataFolder();
    ExpectCompleteUninstaller(data);
    EXPECT_FALSE(FolderExists(data.substr(0, data.size() - 1) + ".new"));
    EXPECT_FALSE(FolderExists(data.substr(0, data.size() - 1) + ".old"));
    EXPECT_EQ(data + "Setup.exe", EntryUninstaller());
    EXPECT_FALSE(RegKeyExists(CRegUnInstall::StagingEntryKey()));
    EXPECT_TRUE(FileExists(SuiteShortcutFolder() + "Orvo Suite 3.lnk"));
    EXPECT_TRUE(FileExists(SuiteShortcutFolder() + "Uninstall Orvo Suite 3.lnk"));
    ExpectNoJournal();
    ExpectForeignKept();
    Restart();
  }

  // After a run cut short and the restart: the entry's uninstaller removes the suite, and the next install
  // makes it whole again. True when nothing failed.
  bool ExpectRecovered(const std::string& point) {
    SCOPED_TRACE("cut at " + point);
    const int failedBefore = FailedParts();
    ExpectNoHalfEntry();
    Restart();
    const bool uninstalled = UninstallThroughTheEntry(true);
    InstallAndExpectWhole(!uninstalled);
    const bool recovered = FailedParts() == failedBefore;
    std::printf("cut at %-32s %s%s\n", point.c_str(), uninstalled ? "entry's uninstaller ran, " : "no entry, ",
                recovered ? "recovered" : "NOT recovered");
    return recovered;
  }

  TempDir m_scratch;
  std::string m_root;
  std::string m_foreignLink;
  std::vector<int> m_repairMs;
  ULONGLONG m_runMs = 0;      // spent in the setup program's runs
  ULONGLONG m_restartMs = 0;  // spent in simulated restarts
};

}  // namespace

// The shipped promise, point by point: an install over the installed suite (it renews the uninstaller
// copy, the entry and the shortcuts, which a first install only makes), then an uninstall of everything.
TEST_F(CutRun, EveryPointOfAnInstallAndAnUninstallIsRecovered) {
  MakeCutPackage();
  const std::string installPoints = m_scratch.Path() + "install-points.txt";
  const std::string uninstallPoints = m_scratch.Path() + "uninstall-points.txt";
  InstallSuite();
  const Ended recorded = Install("", installPoints);
  ASSERT_EQ(3010, recorded.exitCode);
  const int appStepMs = AppStepMs(FindRunLog(recorded.pid), "Orvo Alpha", "Alpha");
  Restart();
  const std::vector<std::string> install = Points(installPoints);
  for (const char* named :
       {"marker", "setup.before:Keystone", "setup.after:Alpha", "version.before", "copy.begun", "copy.checked",
        "swap.old-moved", "swap.new-in-place", "swap.old-deleted", "shortcuts.before", "shortcuts.after",
        "entry.value:UninstallString", "entry.written", "entry.old-removed", "entry.named", "entry.in-place"}) {
    EXPECT_NE(install.end(), std::find(install.begin(), install.end(), named)) << named;
  }

  int points = 0;
  int recovered = 0;
  for (const std::string& point : Chosen(install)) {
    ++points;
    EXPECT_EQ(static_cast<int>(kCutExitCode), Install(point).exitCode) << point;
    recovered += ExpectRecovered("install " + point) ? 1 : 0;
  }
  ASSERT_EQ(3010, Uninstall("", uninstallPoints).exitCode);
  Restart();
  InstallAndExpectWhole(false);
  const std::vector<std::string> uninstall = Points(uninstallPoints);
  for (const char* named : {"marker", "setup.after:Keystone", "shortcuts.removed", "entry.removed", "suitekey.removed",
                            "datafolder.removed"}) {
    EXPECT_NE(uninstall.end(), std::find(uninstall.begin(), uninstall.end(), named)) << named;
  }
  for (const std::string& point : Chosen(uninstall)) {
    ++points;
    EXPECT_EQ(static_cast<int>(kCutExitCode), Uninstall(point).exitCode) << point;
    recovered += ExpectRecovered("uninstall " + point) ? 1 : 0;
  }

  std::sort(m_repairMs.begin(), m_repairMs.end());
  std::printf("cut.points %d\ncut.recovered %d\n", points, recovered);
  std::printf("(runs %llu ms, restarts %llu ms)\n", m_runMs, m_restartMs);
  if (!m_repairMs.empty()) {
    std::printf("cut.repair_ms.median %d\ncut.repair_ms.max %d\n", m_repairMs[m_repairMs.size() / 2],
                m_repairMs.back());
  }
  // For scale: one application's step of the same program (the quick build: its fixed pauses shortened).
  std::printf("cut.app_step_ms %d\n", appStepMs);
  EXPECT_EQ(points, recovered);
}

// Between the swap's two renames the data folder is neither the old copy nor the new one: the entry must
// still start a complete uninstaller once Windows has restarted.
TEST_F(CutRun, ACutBetweenTheSwapsRenamesLeavesTheEntrysUninstaller) {
  MakeCutPackage();
  InstallSuite();
  ASSERT_EQ(static_cast<int>(kCutExitCode), Install("swap.old-moved").exitCode);
  Restart();
  const std::string uninstaller = EntryUninstaller();
  ASSERT_EQ(SuiteDataFolder() + "Setup.exe", uninstaller);
  ASSERT_TRUE(FileExists(uninstaller)) << "the entry names an uninstaller that is not there";
  EXPECT_TRUE(UninstallThroughTheEntry(true));
}

// Ended from outside (a deployment tool's time limit, taskkill /f) while an application's setup runs: the
// same promises hold as at the named points.
TEST_F(CutRun, AnInstallEndedFromOutsideIsRecovered) {
  MakeCutPackage(1500);
  InstallSuite();
  const std::string pointsFile = m_scratch.Path() + "points.txt";
  {
    const ScopedEnvironment log("ORVO_CUT_LOG", pointsFile);
    SetupRun run;
    ASSERT_TRUE(run.Start(Package().SetupExe(), "-s -a"));
    const bool reached = WaitUntil(
        [&] {
          const std::vector<std::string> points = Points(pointsFile);
          return std::find(points.begin(), points.end(), "setup.before:Alpha") != points.end();
        },
        kRunMs);
    ASSERT_TRUE(reached);
    ::Sleep(300);  // inside Alpha's setup
    rook::ScopedHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, run.Pid()));
    ASSERT_TRUE(process);
    ASSERT_TRUE(::TerminateProcess(process.Get(), 1));
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(process.Get(), 10000));
  }
  EXPECT_TRUE(ExpectRecovered("ended from outside during Alpha's setup"));
}
