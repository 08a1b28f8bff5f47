// Start-up of the whole program, as a user or an installer meets it: single instance, start counter,
// refusals with their message boxes, the helper-service probe and the silent and uninstall switches.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/DriverPackage.h"
#include "support/SetupProgramTest.h"
#include "support/SuiteAppProcess.h"
#include "support/WindowProbe.h"
#include "window/ControlIds.h"
#include "window/Messages.h"

using namespace orvotest;

namespace {

class Startup : public SetupProgramTest {
protected:
  DWORD Starts() const {
    DWORD value = 0;
    return RegReadDword(kSuiteKeyPath, "PCA", value) ? value : 0;
  }
};

TEST_F(Startup, SecondInstanceEndsAtOnceButIsCounted) {
  MakePackage().AddStandardApps();
  SetupRun& first = StartWindow();
  ASSERT_NE(first.Main(), nullptr);
  EXPECT_EQ(Starts(), 1u);
  EXPECT_EQ(RegReadString(kSuiteKeyPath, "ExeName"), "OrvoSuite3.exe");
  EXPECT_EQ(CountStarts("SetupHelper.exe"), 1);

  SetupRun& second = NewRun();
  ASSERT_TRUE(second.Start(Package().SetupExe(), ""));
  EXPECT_EQ(second.WaitForExit(20000), 1618);
  EXPECT_EQ(Starts(), 2u);
  // The second start neither installed drivers nor showed anything; the first one still runs.
  EXPECT_EQ(CountStarts("SetupHelper.exe"), 1);
  EXPECT_EQ(CountTopWindows(L"TMainForm", nullptr), 1);
  EXPECT_TRUE(first.IsRunning());
}

// A run in another session (a deployment as SYSTEM) holds the machine-wide name: this start ends too.
TEST_F(Startup, AnInstanceOfAnotherSessionEndsTheStart) {
  MakePackage().AddStandardApps();
  const HANDLE other = ::CreateMutexA(nullptr, TRUE, "Global\\2DFD4EB9-2C7F-4CFA-A409-3F8D23140516");
  ASSERT_NE(other, nullptr);
  SetupRun& run = NewRun();
  ASSERT_TRUE(run.Start(Package().SetupExe(), "-s"));
  EXPECT_EQ(run.WaitForExit(20000), 1618);
  EXPECT_EQ(CountStarts("SetupHelper.exe"), 0);
  ::CloseHandle(other);
}

// The restart warning is looked up before version.ini's language applies: English either way.
class PendingRestart : public Startup, public ::testing::WithParamInterface<const char*> {};

TEST_P(PendingRestart, WarnsAndEndsWithoutDoingAnything) {
  SuitePackageOptions options;
  options.langId = GetParam();
  MakePackage(options).AddStandardApps();
  MakeFolders(SuiteDataFolder());
  ASSERT_TRUE(WriteTextFile(SuiteDataFolder() + "lock", ""));
  const std::wstring title = English(L"Warning");
  const std::wstring message = English(L"RebootingRequestMessage");
  ASSERT_FALSE(title.empty());
  ASSERT_FALSE(message.empty());

  SetupRun& run = NewRun();
  ASSERT_TRUE(run.Start(Package().SetupExe(), ""));
  HWND box = WaitForDialog(title.c_str());
  ASSERT_NE(box, nullptr) << "no warning box";
  EXPECT_EQ(DialogStaticText(box), message);
  EXPECT_EQ(run.WaitForMainWindow(0), nullptr);
  PressDialogButton(box, IDOK);
  EXPECT_EQ(run.WaitForExit(), 3017);

  EXPECT_TRUE(m_log.Starts().empty()) << "an installer ran: " << m_log.Starts().front().exe;
  EXPECT_EQ(RegReadString(kSuiteKeyPath, "ExeName"), "");
  EXPECT_EQ(Starts(), 1u);  // counted before the refusal
}

INSTANTIATE_TEST_SUITE_P(Languages, PendingRestart, ::testing::Values("", "0407"));

TEST_F(Startup, UnsupportedBoardIsRefusedBeforeAnyWindow) {
  SuitePackageOptions options;
  options.vnAcpiIni = "[Answers]\r\nMbifVersion=2\r\n";
  MakePackage(options).AddStandardApps();
  SetupRun& run = NewRun();
  ASSERT_TRUE(run.Start(Package().SetupExe(), ""));

  HWND box = WaitForDialog(L"Error");
  ASSERT_NE(box, nullptr) << "no refusal box";
  EXPECT_EQ(DialogStaticText(box), L"The model does not support this application");
  EXPECT_EQ(run.WaitForMainWindow(0), nullptr);
  EXPECT_EQ(CountStarts("SetupHelper.exe"), 1) << "the board is checked after the installers ran";
  PressDialogButton(box, IDOK);
  EXPECT_EQ(run.WaitForExit(), 1633);
}

TEST_F(Startup, AMissingSkinImageIsNotToldWhenTheBoardIsRefused) {
  // The skin is built while the installers run, before the board is checked: its missing image is told
  // only where the window would be built, never on the way to a refusal.
  SuitePackageOptions options;
  options.vnAcpiIni = "[Answers]\r\nMbifVersion=2\r\n";
  MakePackage(options).AddStandardApps();
  ASSERT_TRUE(::DeleteFileA((Package().Root() + "ImageResource\\setup_back.png").c_str()));
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(Package().SetupExe(), ""));
  EXPECT_EQ(run.WaitForExit(), 1633);
  const std::vector<SeenBox> boxes = run.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, L"Error");
  EXPECT_EQ(boxes[0].text, L"The model does not support this application");
}

TEST_F(Startup, AnInstallerThatDoesNotStartIsShownAndStartUpGoesOn) {
  MakePackage().AddStandardApps();
  ASSERT_TRUE(::DeleteFileA((Package().Root() + "DrvResource\\VNIO3\\InstDrv.exe").c_str()));
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(Package().SetupExe(), ""));
  ASSERT_NE(run.WaitForMainWindow(), nullptr) << "start-up must go on without the driver";
  const std::vector<SeenBox> boxes = run.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, L"Error");
  EXPECT_EQ(boxes[0].text.rfind(L"CreateProcess failed (", 0), 0u) << Narrow(boxes[0].text);
}

TEST_F(Startup, HelperProbeRunsTheServiceThreeTimesThenGoesOn) {
  // Neither the installer nor the service program ever registers the class, and no server of an
  // earlier test may still be serving it.
  RemoveHelperServiceRegistration();
  ASSERT_TRUE(WaitForNoProcess(L"KprtSvc.exe"));
  SuitePackage& package = MakePackage();
  package.AddStandardApps();
  ASSERT_TRUE(package.Fixture().WriteFile("DrvResource\\KPRT\\kpIns.noclass", ""));
  ASSERT_TRUE(package.Fixture().WriteFile("DrvResource\\KPRT\\KprtSvc.late", "100\n"));

  // Pauses and program starts in one file, in the order they happened.
  TempDir logs;
  const std::string log = logs.Path() + "events.log";
  ScopedEnvVar clockLog("ORVO_CLOCK_LOG", log);
  ScopedEnvVar toolLog("ORVO_TOOL_LOG", log);
  SetupRun& run = StartWindow();
  ASSERT_NE(run.Main(), nullptr) << "start-up must go on without the service";

  // The 1000 ms pauses of the probe loop and the service's starts; the installers' shorter pauses and
  // the waits are left out.
  std::vector<std::string> events;
  for (const std::string& line : ReadLines(log)) {
    if (line == "sleep 1000") events.push_back(line);
    if (line.rfind("KprtSvc.exe|", 0) == 0 && line.find('|', 12) != std::string::npos) {
      events.push_back(line.find("-Embedding") == std::string::npos ? "KprtSvc" : "KprtSvc -Embedding");
    }
  }
  const std::vector<std::string> expected = {"sleep 1000", "KprtSvc", "sleep 1000", "KprtSvc", "sleep 1000", "KprtSvc"};
  EXPECT_EQ(events, expected);
  RemoveHelperServiceRegistration();
}

// Installers tell every window of the system that a setting changed and wait for each answer. The
// start-up waits for its installers once its hidden main window is made: it answers meanwhile, so the
// installer ends and the start goes on, with the window or silently. The program's own messages, which any
// program may send, are not acted on before the start is over: the window that comes is whole.
struct SentDuringStart {
  const char* name;
  const char* args;
  UINT message;  // sent by the installer; 0: a changed setting
};
void PrintTo(const SentDuringStart& sent, std::ostream* os) { *os << sent.name; }

class AnsweredInstaller : public Startup, public ::testing::WithParamInterface<SentDuringStart> {};

TEST_P(AnsweredInstaller, StartGoesOnWhileAnInstallerWaitsForTheWindowsAnswer) {
  MakePackage().AddStandardApps();
  const UINT message = GetParam().message;
  ASSERT_TRUE(Package().Fixture().WriteFile("DrvResource\\VNIO2\\InstDrv.notify",
                                            message != 0 ? std::to_string(message) : std::string()));
  const std::string args = GetParam().args;
  if (args.empty()) {
    SetupRun& run = StartWindow();
    ASSERT_NE(run.Main(), nullptr);
    // Whole: a close request handled during the start would have taken the list with it.
    EXPECT_NE(run.Control(ctlid::kAppList), nullptr);
    EXPECT_TRUE(::IsWindowEnabled(run.Control(ctlid::kInstall)));
  } else {
    SetupRun& run = NewRun();
    ASSERT_TRUE(run.Start(Package().SetupExe(), args));
    EXPECT_EQ(run.WaitForExit(60000), 3010);
  }
  const std::vector<std::string> expected = {"notify answered", "install", "install"};
  EXPECT_EQ(m_log.Notes("InstDrv.exe"), expected);
}

INSTANTIATE_TEST_SUITE_P(Sent, AnsweredInstaller,
                         ::testing::Values(SentDuringStart{"SettingToWindow", "", 0},
                                           SentDuringStart{"SettingToSilentRun", "-s -a", 0},
                                           SentDuringStart{"CloseRequestToWindow", "", WM_SETUP_CLOSE}),
                         [](const ::testing::TestParamInfo<SentDuringStart>& sent) {
                           return std::string(sent.param.name);
                         });

TEST_F(Startup, SilentInstallShowsNoWindow) {
  MakePackage().AddStandardApps();
  SetupRun& run = NewRun();
  ASSERT_TRUE(run.Start(Package().SetupExe(), "-s"));
  bool sawWindow = false;
  WaitUntil(
      [&] {
        sawWindow = sawWindow || HasVisibleTopWindow(run.Pid());
        return !run.IsRunning();
      },
      120000);
  EXPECT_EQ(run.WaitForExit(0), 3010);
  EXPECT_FALSE(sawWindow);
  // It did run: every application is installed.
  for (const char* app : {"Keystone", "Alpha", "Beta", "Gamma"}) {
    EXPECT_FALSE(RegReadString(std::string(kSuiteKeyPath) + "\\" + app, "AppSetup").empty()) << app;
  }
}

TEST_F(Startup, UpperCaseUOpensTheUninstallWindow) {
  MakePackage().AddStandardApps();
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  SetupRun& run = StartWindow("-U");
  ASSERT_NE(run.Main(), nullptr);
  EXPECT_EQ(WindowText(run.Control(ctlid::kInstall)), English(L"Uninstall"));
  EXPECT_EQ(ControlText(run.Main(), ctlid::kDescription), English(L"UninstallDescription"));
}

}  // namespace
