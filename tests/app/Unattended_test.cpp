// What an administrator who deploys the suite gets from each way the program can end: a standard exit
// code, the same in a window and silently; a log in the temporary folder that tells what happened; and,
// in a silent run, no window or box at all.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/RestartMarker.h"
#include "support/RunLogFile.h"
#include "support/SetupProgramTest.h"
#include "support/SuiteAppProcess.h"
#include "support/WindowDriver.h"
#include "support/WindowProbe.h"
#include "system/UniqueHandle.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

constexpr DWORD kRunMs = 120000;

// What the machine looks like when the program starts.
enum class Situation {
  kFreshPackage,               // the standard package, nothing installed
  kSetupMissing,               // Beta's setup program is missing from the package
  kSetupRegistersNothing,      // Gamma's setup program ends without writing its registry values
  kInstalledBetaKeepsAnswers,  // the suite installed; Beta's uninstall will leave its answer file
  kSuiteProgramRunning,        // a suite program that will not close runs
  kOtherInstance,              // another instance of the setup program shows its window
  kUnsupportedBoard,           // the board's MBIF version is 2
  kRestartPending,             // the restart marker of an earlier run is there
  kInstallerMissing,           // the second driver installer is missing from the package
  kNetworkInstallFolder,       // an earlier install recorded a folder on a network share
  kNoDataFolder,               // a file in the data folder's place, held open, every name to move it to taken
  kStaleRestartMarker,         // the marker of a run in an earlier boot, whose deletion at the restart was lost
  kFreshRestartMarker,         // the marker of a run in this boot
};

// What a user does in the window (nothing in a silent run).
enum class Act {
  kNothing,                      // the program ends by itself (after its box, if any)
  kInstallThenNo,                // Install, OK, then No to the restart question
  kInstallThenYes,               // Install, OK, then Yes
  kInstallBetaFailsThenNo,       // Install, OK on the popup that names Orvo Beta, then No
  kUninstallAllBetaFailsThenNo,  // Select All, Uninstall, OK on the popup that names Orvo Beta, then No
  kInstallTryAgain,              // Install, then OK on the try-again popup
  kLeave,                        // the Leave button
  kCloseButton,                  // the close button
};

struct Case {
  const char* name;
  Situation situation;
  const char* args;
  Act act;
  int exitCode;
  const char* logLine;   // a line of the log (a part of it) that tells what happened
  const char* boxTitle;  // window mode: the system box the program shows; null: none
  const char* boxText;   // the start of its text
  bool Silent() const { return std::string(args).find("-s") != std::string::npos; }
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    // Everything asked was done.
    // Everything asked was done; the run's marker keeps the program from running before a restart.
    {"SilentInstall", Situation::kFreshPackage, "-s -a", Act::kNothing, 3010,
     "Run ended: 4 application(s) handled, none failed", nullptr, nullptr},
    {"WindowInstallRestartLater", Situation::kFreshPackage, "", Act::kInstallThenNo, 3010,
     "Restart: the user chose to restart later", nullptr, nullptr},
    {"WindowInstallRestartNow", Situation::kFreshPackage, "", Act::kInstallThenYes, 1641,
     "Restart: the user chose it; started", nullptr, nullptr},
    {"SilentInstallWithoutADriverInstaller", Situation::kInstallerMissing, "-s -a", Act::kNothing, 3010,
     "Could not be started (system error 2): ", nullptr, nullptr},
    {"SilentInstallAfterALostRestartMarker", Situation::kStaleRestartMarker, "-s -a", Act::kNothing, 3010,
     " is stale: made in a boot that started at ", nullptr, nullptr},
    // Left without a run.
    {"WindowLeave", Situation::kFreshPackage, "", Act::kLeave, 1602, "the window was left without a run", nullptr,
     nullptr},
    {"WindowCloseButton", Situation::kFreshPackage, "", Act::kCloseButton, 1602, "the window was left without a run",
     nullptr, nullptr},
    // An application failed; the run went on.
    {"SilentInstallWithoutASetup", Situation::kSetupMissing, "-s -a", Act::kNothing, 1603,
     "Beta: install failed: its setup program could not be started (system error 2)", nullptr, nullptr},
    {"WindowInstallWithoutASetup", Situation::kSetupMissing, "", Act::kInstallBetaFailsThenNo, 1603,
     "Beta: install failed: its setup program could not be started (system error 2)", nullptr, nullptr},
    {"SilentInstallThatRegistersNothing", Situation::kSetupRegistersNothing, "-s -a", Act::kNothing, 1603,
     "Gamma: install failed: its setup program ended, but HKEY_LOCAL_MACHINE\\SOFTWARE\\VINTRAL\\ORVO-SUITE_II\\Gamma "
     "lacks \"AppSetup\" and \"Uninstall\"",
     nullptr, nullptr},
    {"SilentUninstallThatLeavesItsAnswerFile", Situation::kInstalledBetaKeepsAnswers, "-u -s", Act::kNothing, 1603,
     "Beta: uninstall failed: its answer file setup.iss was still there after 300 s (result 3, system error", nullptr,
     nullptr},
    {"WindowUninstallThatLeavesItsAnswerFile", Situation::kInstalledBetaKeepsAnswers, "-u",
     Act::kUninstallAllBetaFailsThenNo, 1603,
     "Beta: uninstall failed: its answer file setup.iss was still there after 300 s (result 3, system error", nullptr,
     nullptr},
    // The suite's programs could not be closed: nothing was done.
    {"SilentInstallWithASuiteProgramRunning", Situation::kSuiteProgramRunning, "-s -a", Act::kNothing, 1603,
     "Run stopped before any change: the suite's running programs could not be closed", nullptr, nullptr},
    {"WindowInstallWithASuiteProgramRunning", Situation::kSuiteProgramRunning, "", Act::kInstallTryAgain, 1603,
     "Run stopped before any change: the suite's running programs could not be closed", nullptr, nullptr},
    // The suite's programs must not run as administrator from a share.
    {"SilentInstallIntoANetworkFolder", Situation::kNetworkInstallFolder, "-s -a", Act::kNothing, 1603,
     "Run stopped before any change: the install folder is not on a local fixed disk", nullptr, nullptr},
    // No data folder: no marker to honour or leave, no log for the setups, no uninstaller.
    {"SilentInstallWithoutADataFolder", Situation::kNoDataFolder, "-s -a", Act::kNothing, 1603,
     "No data folder: C:\\ProgramData\\VINTRAL\\Orvo Suite III\\ could not be made or opened; nothing was done",
     nullptr, nullptr},
    {"WindowInstallWithoutADataFolder", Situation::kNoDataFolder, "", Act::kNothing, 1603,
     "Exit code 1603: the data folder could not be made or opened; nothing was changed", "Error",
     "Setup cannot make or open its data folder C:\\ProgramData\\VINTRAL\\Orvo Suite III\\. Nothing was changed."},
    // Refused starts.
    {"SilentUninstallOfNothing", Situation::kFreshPackage, "-u -s", Act::kNothing, 1605,
     "The suite is not installed: no application is registered", nullptr, nullptr},
    {"WindowUninstallOfNothing", Situation::kFreshPackage, "-u", Act::kNothing, 1605,
     "The suite is not installed: no application is registered", "Uninstall Failed",
     "Orvo Suite III is not installed yet..."},
    {"SilentSecondInstance", Situation::kOtherInstance, "-s -a", Act::kNothing, 1618,
     "another instance of the setup program is running", nullptr, nullptr},
    {"WindowSecondInstance", Situation::kOtherInstance, "", Act::kNothing, 1618,
     "another instance of the setup program is running", nullptr, nullptr},
    {"SilentUnsupportedBoard", Situation::kUnsupportedBoard, "-s -a", Act::kNothing, 1633,
     "Model support: not supported, decided by MBIF version 2 (3 is supported)", nullptr, nullptr},
    {"WindowUnsupportedBoard", Situation::kUnsupportedBoard, "", Act::kNothing, 1633,
     "Model support: not supported, decided by MBIF version 2 (3 is supported)", "Error",
     "The model does not support this application"},
    {"SilentRestartPending", Situation::kRestartPending, "-s -a", Act::kNothing, 3017, "Pending restart: the marker ",
     nullptr, nullptr},
    {"WindowRestartPending", Situation::kRestartPending, "", Act::kNothing, 3017, "Pending restart: the marker ",
     "Warning", "Windows must be restarted"},
    {"SilentRestartPendingFromThisBoot", Situation::kFreshRestartMarker, "-s -a", Act::kNothing, 3017,
     "Pending restart: the marker ", nullptr, nullptr},
};

class Unattended : public SetupProgramTest {
protected:
  // Brings the machine into the situation; returns the program to start.
  std::string Prepare(Situation situation) {
    switch (situation) {
      case Situation::kFreshPackage:
        MakeSuitePackage();
        break;
      case Situation::kSetupMissing:
        MakeSuitePackage();
        EXPECT_TRUE(::DeleteFileA((Package().Root() + "Beta\\AppSetup\\Setup.exe").c_str()));
        break;
      case Situation::kSetupRegistersNothing:
        MakePackage().AddStandardApps(
            [](const std::string& name) { return name == "Gamma" ? std::string("NoRegistration=1\r\n") : ""; });
        break;
      case Situation::kInstalledBetaKeepsAnswers:
        MakeSuitePackage(0, "Beta");
        InstallSilently();
        EndProcessesBelow(Package().Root(), 5000);
        // The uninstall entry starts the data folder's copy.
        return SuiteDataFolder() + "Setup.exe";
      case Situation::kSuiteProgramRunning:
        MakeSuitePackage();
        // A suite program is one below the install folder.
        MakeFolders(DefaultInstallFolder());
        EXPECT_TRUE(CopyFileTo(BinDir() + "WattlineShortcut.exe", DefaultInstallFolder() + "WattlineShortcut.exe"));
        EXPECT_TRUE(m_suiteProgram.Start(DefaultInstallFolder() + "WattlineShortcut.exe", "/nowindow /linger=120000"));
        break;
      case Situation::kOtherInstance:
        MakeSuitePackage();
        EXPECT_NE(nullptr, StartWindow().Main());
        break;
      case Situation::kUnsupportedBoard: {
        SuitePackageOptions options;
        options.vnAcpiIni = "[Answers]\r\nMbifVersion=2\r\n";
        MakePackage(options).AddStandardApps();
        break;
      }
      case Situation::kRestartPending:
        MakeSuitePackage();
        MakeFolders(SuiteDataFolder());
        EXPECT_TRUE(WriteTextFile(SuiteDataFolder() + "lock", ""));
        break;
      case Situation::kInstallerMissing:
        MakeSuitePackage();
        EXPECT_TRUE(::DeleteFileA((Package().Root() + "DrvResource\\VNIO3\\InstDrv.exe").c_str()));
        break;
      case Situation::kNetworkInstallFolder: {
        MakeSuitePackage();
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                   nullptr, &key, nullptr));
        const char share[] = "\\\\server\\share\\Orvo Suite III\\";
        ::RegSetValueExA(key, "RootPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(share), sizeof share);
        ::RegCloseKey(key);
        break;
      }
      case Situation::kNoDataFolder: {
        MakeSuitePackage();
        const std::string data = SuiteDataFolder();
        const std::string asFile = data.substr(0, data.size() - 1);
        MakeFolders(asFile.substr(0, asFile.find_last_of('\\')));
        for (int n = 1; n <= 100; ++n) EXPECT_TRUE(WriteTextFile(asFile + ".moved" + std::to_string(n), ""));
        EXPECT_TRUE(WriteTextFile(asFile, "in the way"));
        m_held.Reset(::CreateFileA(asFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(m_held);
        break;
      }
      case Situation::kStaleRestartMarker:
      case Situation::kFreshRestartMarker: {
        MakeSuitePackage();
        MakeFolders(SuiteDataFolder());
        // A day before this boot: a boot long gone.
        const unsigned long long boot = CurrentBootTime() - (situation == Situation::kStaleRestartMarker ? 86400 : 0);
        EXPECT_TRUE(WriteTextFile(SuiteDataFolder() + "lock", MarkerStamp(boot)));
        break;
      }
    }
    return Package().SetupExe();
  }

  void TearDown() override {
    // What stood in the data folder's way goes before the fixture clears the suite's traces.
    m_held.Reset();
    const std::string data = SuiteDataFolder();
    const std::string asFile = data.substr(0, data.size() - 1);
    if (!FolderExists(asFile)) ::DeleteFileA(asFile.c_str());
    for (int n = 1; n <= 100; ++n) ::DeleteFileA((asFile + ".moved" + std::to_string(n)).c_str());
    SetupProgramTest::TearDown();
  }

  // Answers the finish popup, whose message is the finish key's text (and the failed application's name
  // after the failed finish key), and then the restart question.
  void FinishRun(SetupRun& run, const wchar_t* finishKey, bool restart, const wchar_t* failed = nullptr) {
    const std::wstring message = failed == nullptr ? English(finishKey) : English(finishKey) + L"\n" + failed;
    HWND popup = run.WaitForPopup(message, kRunMs);
    ASSERT_NE(nullptr, popup) << "no finish popup";
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
    popup = run.WaitForPopup(English(L"RebootTips1") + L"\n" + English(L"RebootTips2"), kRunMs);
    ASSERT_NE(nullptr, popup) << "no restart question";
    ASSERT_TRUE(ClickButton(FindChildById(popup, restart ? ctlid::kPopupOk : ctlid::kPopupCancel)));
  }

  void Drive(SetupRun& run, Act act) {
    if (act == Act::kNothing) return;
    HWND form = run.WaitForMainWindow(kRunMs);
    ASSERT_NE(nullptr, form) << "no main window";
    HWND install = FindChildById(form, ctlid::kInstall);
    switch (act) {
      case Act::kNothing:
        break;
      case Act::kInstallThenNo:
      case Act::kInstallThenYes:
        ASSERT_TRUE(ClickButton(install));
        FinishRun(run, L"InstallFinish", act == Act::kInstallThenYes);
        break;
      case Act::kInstallBetaFailsThenNo:
        ASSERT_TRUE(ClickButton(install));
        FinishRun(run, L"InstallFinishFailed", false, L"Orvo Beta");
        break;
      case Act::kUninstallAllBetaFailsThenNo:
        ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kSelectAll)));
        ASSERT_TRUE(WaitUntil([&] { return IsEnabled(install); }));
        ASSERT_TRUE(ClickButton(install));
        FinishRun(run, L"UninstallFinishFailed", false, L"Orvo Beta");
        break;
      case Act::kInstallTryAgain: {
        ASSERT_TRUE(ClickButton(install));
        HWND popup = run.WaitForPopup(English(L"TryAgainMessage"), kRunMs);
        ASSERT_NE(nullptr, popup) << "no try-again popup";
        ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
        break;
      }
      case Act::kLeave:
        ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kLeave)));
        break;
      case Act::kCloseButton:
        ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kClose)));
        break;
    }
  }

  SuiteAppProcess m_suiteProgram;
  rook::ScopedHandle m_held;  // kNoDataFolder: the file in the data folder's place
};

class Outcome : public Unattended, public ::testing::WithParamInterface<Case> {};

TEST_P(Outcome, EndsWithItsExitCodeAndALogThatTellsWhy) {
  const Case& c = GetParam();
  const std::string exe = Prepare(c.situation);
  ASSERT_FALSE(HasFatalFailure());
  // Every system box is recorded and answered, so that an unexpected one cannot hang the test.
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(exe, c.args));
  if (c.Silent()) {
    bool sawWindow = false;
    WaitUntil(
        [&] {
          sawWindow = sawWindow || HasVisibleTopWindow(run.Pid());
          return !run.IsRunning();
        },
        kRunMs);
    EXPECT_FALSE(sawWindow) << "a silent run showed a window";
    EXPECT_FALSE(run.ShowedWindow());
  } else {
    ASSERT_NO_FATAL_FAILURE(Drive(run, c.act));
  }
  EXPECT_EQ(c.exitCode, run.WaitForExit(kRunMs));

  const std::vector<SeenBox> boxes = run.Boxes();
  if (c.boxTitle == nullptr) {
    for (const SeenBox& box : boxes) ADD_FAILURE() << "box " << Narrow(box.title) << ": " << Narrow(box.text);
  } else {
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(Widen(c.boxTitle), boxes[0].title);
    EXPECT_EQ(0u, boxes[0].text.rfind(Widen(c.boxText), 0)) << Narrow(boxes[0].text);
  }

  const RunLogFile log = FindRunLog(run.Pid());
  ASSERT_FALSE(log.path.empty()) << "no log of process " << run.Pid();
  EXPECT_TRUE(log.Has(c.logLine)) << c.logLine << "\n" << log.All();
  ASSERT_FALSE(log.lines.empty());
  // Every line names the thread that wrote it.
  for (const DWORD thread : log.threads) EXPECT_NE(0u, thread) << log.All();
  const std::string end = "Exit code " + std::to_string(c.exitCode) + ": ";
  EXPECT_EQ(end, log.lines.back().substr(0, end.size())) << log.All();
  if (c.situation == Situation::kNoDataFolder) {
    EXPECT_TRUE(SetupsRun().empty()) << "a setup program ran without the data folder";
    EXPECT_FALSE(log.Has("Restart marker in place")) << log.All();
  }
}

INSTANTIATE_TEST_SUITE_P(Unattended, Outcome, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& named) { return std::string(named.param.name); });

// /passive asks nothing: every refusal and failure that shows a box or a popup in a window run ends by
// itself with the same exit code, the window (where one shows) closing on its own.
struct PassiveCase {
  const char* name;
  Situation situation;
  const char* args;
  int exitCode;
  const char* logLine;
};

void PrintTo(const PassiveCase& c, std::ostream* os) { *os << c.name; }

const PassiveCase kPassiveCases[] = {
    {"Install", Situation::kFreshPackage, "/passive -a", 3010, "Restart: not asked (passive run)"},
    {"InstallWithoutASetup", Situation::kSetupMissing, "/passive -a", 1603,
     "Beta: install failed: its setup program could not be started (system error 2)"},
    {"InstallThatRegistersNothing", Situation::kSetupRegistersNothing, "/passive -a", 1603,
     "Gamma: install failed: its setup program ended, but "},
    {"UninstallThatLeavesItsAnswerFile", Situation::kInstalledBetaKeepsAnswers, "-u /passive", 1603,
     "Beta: uninstall failed: its answer file setup.iss was still there after 300 s"},
    {"InstallWithASuiteProgramRunning", Situation::kSuiteProgramRunning, "/passive -a", 1603,
     "Run stopped before any change: the suite's running programs could not be closed"},
    {"InstallIntoANetworkFolder", Situation::kNetworkInstallFolder, "/passive -a", 1603,
     "Run stopped before any change: the install folder is not on a local fixed disk"},
    {"InstallWithoutADataFolder", Situation::kNoDataFolder, "/passive -a", 1603,
     "No data folder: C:\\ProgramData\\VINTRAL\\Orvo Suite III\\ could not be made or opened"},
    {"UninstallOfNothing", Situation::kFreshPackage, "-u /passive", 1605,
     "The suite is not installed: no application is registered"},
    {"SecondInstance", Situation::kOtherInstance, "/passive -a", 1618,
     "another instance of the setup program is running"},
    {"UnsupportedBoard", Situation::kUnsupportedBoard, "/passive -a", 1633,
     "Model support: not supported, decided by MBIF version 2 (3 is supported)"},
    {"RestartPending", Situation::kRestartPending, "/passive -a", 3017, "Pending restart: the marker "},
    {"RefusedCommandLine", Situation::kFreshPackage, "/passive /bogus", 1639,
     "Command line refused: Unknown switch: /bogus"},
};

class Passive : public Unattended, public ::testing::WithParamInterface<PassiveCase> {};

TEST_P(Passive, EndsByItselfWithItsExitCodeAndNoBoxOrPopup) {
  const PassiveCase& c = GetParam();
  const std::string exe = Prepare(c.situation);
  ASSERT_FALSE(HasFatalFailure());
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(exe, c.args));
  // A popup would wait for its OK for ever: each one seen is noted and answered, so the test ends.
  std::vector<std::wstring> popups;
  WaitUntil(
      [&] {
        if (HWND popup = FindVisibleWindowOf(run.Pid(), L"TMsgDlg")) {
          popups.push_back(ControlText(popup, ctlid::kPopupMessage));
          (void)ClickButton(FindChildById(popup, ctlid::kPopupOk));
          WaitUntil([&] { return !::IsWindowVisible(popup); }, 5000);
        }
        return !run.IsRunning();
      },
      kRunMs);
  EXPECT_EQ(c.exitCode, run.WaitForExit(kRunMs));
  for (const std::wstring& popup : popups) ADD_FAILURE() << "popup: " << Narrow(popup);
  for (const SeenBox& box : run.Boxes()) ADD_FAILURE() << "box " << Narrow(box.title) << ": " << Narrow(box.text);
  const RunLogFile log = FindRunLog(run.Pid());
  EXPECT_TRUE(log.Has(c.logLine)) << c.logLine << "\n" << log.All();
  ASSERT_FALSE(log.lines.empty());
  const std::string end = "Exit code " + std::to_string(c.exitCode) + ": ";
  EXPECT_EQ(end, log.lines.back().substr(0, end.size())) << log.All();
}

INSTANTIATE_TEST_SUITE_P(Unattended, Passive, ::testing::ValuesIn(kPassiveCases),
                         [](const ::testing::TestParamInfo<PassiveCase>& named) {
                           return std::string(named.param.name);
                         });

TEST_F(Unattended, TheLogOfASilentInstallTellsEveryStepAndEveryProgramItStarted) {
  MakeSuitePackage();
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(Package().SetupExe(), "-s -a"));
  ASSERT_EQ(3010, run.WaitForExit(kRunMs));
  const RunLogFile log = FindRunLog(run.Pid());
  ASSERT_FALSE(log.path.empty());

  // In this user's temporary folder, named after the start to the second.
  char temp[MAX_PATH + 1] = {};
  ::GetTempPathA(MAX_PATH + 1, temp);
  const std::string name = log.path.substr(std::string(temp).size());
  EXPECT_EQ(0u, name.rfind("Orvo Suite III Setup_20", 0)) << name;
  EXPECT_EQ(".log", name.substr(name.size() - 4));
  const std::string stamp = name.substr(21, name.size() - 25);  // between "Orvo Suite III Setup_" and ".log"
  EXPECT_EQ(14u, stamp.size()) << name;
  EXPECT_EQ(std::string::npos, stamp.find_first_not_of("0123456789")) << name;
  EXPECT_TRUE(log.hasBom);

  // The programs the substitutes say were started, in order, as the log names them. The helper service's
  // server is started by the system's COM, not by the setup program.
  std::vector<std::string> recorded;
  std::vector<std::string> recordedFolders;
  for (const ScopedToolLog::Start& start : m_log.Starts()) {
    if (start.commandLine.find("-Embedding") != std::string::npos) continue;
    recorded.push_back(start.commandLine);
    recordedFolders.push_back(start.folder);
  }
  std::vector<std::string> logged;
  std::vector<std::string> loggedFolders;
  int ended = 0;
  for (const std::string& line : log.lines) {
    if (line.rfind("Ended with exit code 0: ", 0) == 0) ++ended;
    if (line.rfind("Starting ", 0) != 0) continue;
    std::string command = line.substr(9);
    std::string folder;
    const size_t at = command.rfind(" (working folder ");
    if (at != std::string::npos) {
      folder = command.substr(at + 17, command.size() - at - 18);
      command.erase(at);
    }
    logged.push_back(command);
    loggedFolders.push_back(folder);
  }
  ASSERT_EQ(9u, recorded.size())
      << "helper, two drivers, service installer, four applications, the service installer of the uninstaller copy";
  EXPECT_EQ(recorded, logged) << log.All();
  // The installers are started in their own folders, which the log names.
  for (size_t i = 0; i < 4 && i < loggedFolders.size(); ++i) {
    std::string folder = loggedFolders[i];
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    EXPECT_EQ(recordedFolders[i], folder) << recorded[i];
  }
  EXPECT_EQ(9, ended) << "each one's end with its exit code";

  // The steps an administrator looks for, in the order they happened.
  const std::vector<std::string> steps = {
      "Orvo Suite III Setup 3.0.0.0, suite version 3.00.12",
      "Mode: silent install of every application (switches: -s -a)",
      "Pending restart: none",
      "Helper service: available",
      "Model support: supported, decided by MBIF version 3 (3 is supported)",
      "Central application, to be installed: Keystone (Keystone): package version 3.00.12, installed version none",
      "Install run: central application included; selected: Alpha, Beta, Gamma",
      // The plan, each decision and step, before any of it happens.
      "Plan: close the suite's running programs",
      "Plan: leave the restart marker",
      "Plan: step 1 of 4: install Keystone (the central application) from ",
      "Plan: step 4 of 4: install Gamma from ",
      "Plan: version key 3.00.12, once no application failed",
      "Plan: register the suite",
      "Restart marker in place: ",
      "Install folder recorded: RootPath = ",
      "Installing Keystone",
      "Keystone: install succeeded",
      "Installing Orvo Gamma",
      "Gamma: install succeeded",
      "Version key: 3.00.12",
      "Uninstaller copy made: ",
      "Installed-programs entry registered",
      "Run ended: 4 application(s) handled, none failed",
      "Exit code 3010: the run did everything asked; Windows must restart before the setup program runs again",
  };
  size_t from = 0;
  for (const std::string& step : steps) {
    size_t i = from;
    while (i < log.lines.size() && log.lines[i].find(step) == std::string::npos) ++i;
    EXPECT_LT(i, log.lines.size()) << "missing or out of order: " << step << "\n" << log.All();
    if (i < log.lines.size()) from = i + 1;
  }
}

TEST_F(Unattended, ALogThatCannotBeWrittenChangesNothingForTheRun) {
  MakeSuitePackage();
  const size_t logsBefore = RunLogPaths().size();
  {
    // The program's temporary folder does not exist: no log file can be made there.
    ScopedEnvVar tmp("TMP", "C:\\no such folder\\");
    ScopedEnvVar temp("TEMP", "C:\\no such folder\\");
    SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
    ASSERT_TRUE(run.Start(Package().SetupExe(), "-s -a"));
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));
    EXPECT_TRUE(run.Boxes().empty());
  }
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Beta", "Gamma"}), SetupsRun());
  EXPECT_EQ(logsBefore, RunLogPaths().size());
  EXPECT_FALSE(FolderExists("C:\\no such folder"));
}

}  // namespace
