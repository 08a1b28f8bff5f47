// What a deployment tool gets from the program: the standard switches (help, quiet, passive, a log of its
// choosing, named applications, a folder, a saved selection), refusals that change nothing, and an
// installed-programs entry whose quiet uninstall command removes the suite with no window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/CommandLine.h"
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

// Starts the package's setup program as a separate process with different command lines, then
// compares the exit code, run log, registry, folders and the ordered list of setups that ran with
// what each command line should give. The tests build a package, start the program through a
// SetupRun, or through RunWithOutputTo where the printed text matters, and wait for its exit
// before reading what it left. Registry and folders belong to the machine and outlive a run, so a
// restart is simulated wherever an earlier install would make the next start refuse.
constexpr DWORD kRunMs = 120000;

// Below the maker's folder in Program Files, which every test's clean-up covers.
std::string OtherInstallFolder() {
  std::string maker = DefaultInstallFolder();
  // Searching from size() - 2 steps over the trailing backslash, so the match is the one before
  // the last folder name. "...\VINTRAL\Orvo Suite III\" is cut to "...\VINTRAL\", and the new name
  // is then appended.
  maker.erase(maker.find_last_of('\\', maker.size() - 2) + 1);
  return maker + "Orvo Elsewhere\\";
}

std::string TempFolder() {
  // GetTempPathA can return up to MAX_PATH + 1 characters and ends the path with a backslash, so
  // callers append a name directly.
  char temp[MAX_PATH + 1] = {};
  ::GetTempPathA(MAX_PATH + 1, temp);
  return temp;
}

// Tests read this value before and after runs that must change nothing and compare the two. The
// result of the read is dropped, so a machine without the value is no failure.
DWORD StartCount() {
  DWORD count = 0;
  (void)RegReadDword(kSuiteKeyPath, "PCA", count);
  return count;
}

// The program started with its standard output going to file; its exit code, or -1 when it hangs.
int RunWithOutputTo(const std::string& exe, const std::string& args, const std::string& file) {
  // TRUE makes the file handle inheritable. Together with the TRUE passed to CreateProcessA, it
  // lets the child write to the handle; either one alone is not enough.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  // CREATE_ALWAYS empties a file left by an earlier call, so a caller that reuses one path reads
  // only the latest run's output.
  const HANDLE out = ::CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return -1;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // Without this flag Windows ignores the three handles set below.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  startup.hStdInput = nullptr;
  // The quotes keep a program path with blanks in one piece. The command is a std::string because
  // CreateProcessA takes a writable buffer, not a constant.
  std::string command = "\"" + exe + "\" " + args;
  PROCESS_INFORMATION process = {};
  const BOOL started =
      ::CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  ::CloseHandle(out);
  if (!started) return -1;
  // Stays -1 unless the wait sees the process end, which is how a hang reaches the caller. The
  // value survives the round trip through DWORD and back to int.
  DWORD code = static_cast<DWORD>(-1);
  if (::WaitForSingleObject(process.hProcess, kRunMs) == WAIT_OBJECT_0) ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

class Deployment : public SetupProgramTest {};

TEST_F(Deployment, AQuietInstallOfTwoNamedApplicationsLogsWhereItIsTold) {
  MakeSuitePackage();
  // A folder that does not exist yet, with a blank in its name.
  const std::string logFolder = TempFolder() + "orvo deploy " + std::to_string(::GetCurrentProcessId()) + "\\logs\\";
  const std::string logPath = logFolder + "install.log";
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  // The names are given in reverse order and in mixed case. The expectations below show both
  // ignored: the setups run in the package's order, with the unnamed Keystone first.
  ASSERT_TRUE(run.Start(Package().SetupExe(), "/quiet /log \"" + logPath + "\" /apps=gamma,ALPHA"));
  // 3010 is the Windows Installer code for success with a restart required, so here it means the
  // install worked.
  EXPECT_EQ(3010, run.WaitForExit(kRunMs));
  EXPECT_FALSE(run.ShowedWindow());
  EXPECT_TRUE(run.Boxes().empty());

  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Gamma"}), SetupsRun());
  const RunLogFile log = ReadRunLog(logPath);
  ASSERT_FALSE(log.lines.empty()) << "no log at " << logPath;
  EXPECT_TRUE(log.Has("Mode: silent install of the named applications")) << log.All();
  EXPECT_TRUE(log.Has("Install run: central application included; selected: Alpha, Gamma")) << log.All();
  EXPECT_EQ("Exit code 3010: the run did everything asked; Windows must restart before the setup program runs again",
            log.lines.back());
  // Nothing in the temporary folder instead.
  EXPECT_TRUE(FindRunLog(run.Pid()).path.empty());
  RemoveTree(TempFolder() + "orvo deploy " + std::to_string(::GetCurrentProcessId()));
}

// A name the package has but its support library hides here passes the command line; it is told, and
// when such names were all that was asked, the run is no success and changes nothing.
TEST_F(Deployment, NamesASupportLibraryHidesAreToldAndAloneAreNoSuccess) {
  // Delta joins the standard Alpha, Beta and Gamma. Its IsSupported entry names the support
  // library that decides whether it is offered.
  SuitePackage& package = MakeSuitePackage();
  package.AddApp(FixtureApp("Delta", AppSetupIniText("Delta", "1.0", "IsSupported=Check.dll\r\n"))
                     .Support(kSupportNoDll, "Check.dll"));
  {
    SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
    ASSERT_TRUE(run.Start(Package().SetupExe(), "/quiet /apps=DELTA"));
    EXPECT_EQ(1603, run.WaitForExit(kRunMs));
    const RunLogFile log = FindRunLog(run.Pid());
    // The log repeats the name as it was typed, DELTA here and Delta in the next run.
    EXPECT_TRUE(log.Has("Not offered on this machine, left out: DELTA")) << log.All();
    EXPECT_TRUE(log.Has("Exit code 1603: none of the applications named is offered on this machine")) << log.All();
    EXPECT_TRUE(SetupsRun().empty()) << "nothing ran, the central application's setup neither";
    // A lock file would make the next start refuse until a restart. Its absence lets the second
    // run below follow at once.
    EXPECT_FALSE(FileExists(SuiteDataFolder() + "lock"));
  }
  {
    SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
    ASSERT_TRUE(run.Start(Package().SetupExe(), "/quiet /apps=Delta,Alpha"));
    // One offered application is enough: Delta is only reported, Alpha installs, and the run ends
    // as a success.
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));
    EXPECT_TRUE(FindRunLog(run.Pid()).Has("Not offered on this machine, left out: Delta"));
    EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha"}), SetupsRun());
  }
  // The run above installed something and left a restart pending, so without these two steps the
  // window would not open.
  EndProcessesBelow(Package().Root(), 5000);
  ASSERT_TRUE(SimulateRestart());
  {
    // The window says it where the person looks, and lets the person choose.
    SetupRun& run = StartWindow("/apps=Delta");
    ASSERT_NE(nullptr, run.Main());
    EXPECT_EQ(L"Not offered on this machine: Delta", ControlText(run.Main(), ctlid::kStatus));
    // Leaving without a run ends with 1602, the Windows Installer code for a cancel by the user.
    ASSERT_TRUE(ClickButton(run.Control(ctlid::kLeave)));
    EXPECT_EQ(1602, run.WaitForExit(kRunMs));
  }
}

TEST_F(Deployment, HelpChangesNothingAndPrintsTheSwitches) {
  MakeSuitePackage();
  // Taken before the runs, since the checks at the end are comparisons with these two counts and
  // not with zero.
  const DWORD starts = StartCount();
  const size_t logs = RunLogPaths().size();
  const std::string output = TempFolder() + "orvo-help-" + std::to_string(::GetCurrentProcessId()) + ".txt";
  // Covers the slash and dash forms, upper case, and help combined with switches that would
  // otherwise install everything silently.
  for (const char* args : {"/?", "-H", "/help /quiet -a"}) {
    SCOPED_TRACE(args);
    ASSERT_EQ(0, RunWithOutputTo(Package().SetupExe(), args, output));
    EXPECT_EQ(Narrow(StartSwitchesHelp()), ReadTextFile(output));
  }
  ::DeleteFileA(output.c_str());
  EXPECT_TRUE(SetupsRun().empty());
  EXPECT_EQ(0, CountStarts("InstDrv.exe"));
  EXPECT_EQ(starts, StartCount());
  EXPECT_EQ(logs, RunLogPaths().size());
  EXPECT_FALSE(FolderExists(SuiteDataFolder()));
}

TEST_F(Deployment, ARefusedCommandLineChangesNothing) {
  MakeSuitePackage();
  // One bad part refuses the whole line: in the first case Alpha is valid, yet it is not
  // installed. With /uninstall the valid names come from what is installed, so on this fresh
  // machine even Alpha is unknown and the list is "none".
  const struct {
    const char* args;
    const char* logLine;  // empty: no log is expected to tell it (the window explains itself)
  } cases[] = {
      {"/quiet /apps=Alpha,Delta", "Command line refused: Unknown application: Delta; valid names: Alpha, Beta, Gamma"},
      {"-s -a /bogus", "Command line refused: Unknown switch: /bogus"},
      {"/quiet /log", "Command line refused: Missing value: /log needs a file name"},
      {"/quiet /loadinf=C:\\no\\such.ini", "Command line refused: Cannot read the /loadinf= file C:\\no\\such.ini"},
      {"/uninstall /quiet /apps=Alpha", "Command line refused: Unknown application: Alpha; valid names: none"},
      {"/passive /dir=Tools", "Command line refused: Not a full path: /dir=Tools"},
      {"/quiet /lang=0411",
       "Command line refused: No language file for /lang=0411: LangFiles\\VnMultiLang.ini names none for it, or its "
       "file is missing"},
  };
  const DWORD starts = StartCount();
  // All cases share one package and need no restart between them, because a refused run leaves
  // nothing that could hinder the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
    ASSERT_TRUE(run.Start(Package().SetupExe(), c.args));
    EXPECT_EQ(kExitInvalidCommandLine, run.WaitForExit(kRunMs));
    EXPECT_FALSE(run.ShowedWindow());
    const RunLogFile log = FindRunLog(run.Pid());
    EXPECT_TRUE(log.Has(c.logLine)) << log.All();
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ("Exit code 1639: the command line is refused; nothing was done", log.lines.back());
  }
  EXPECT_TRUE(SetupsRun().empty());
  EXPECT_EQ(0, CountStarts("InstDrv.exe"));
  EXPECT_EQ(starts, StartCount());
  EXPECT_FALSE(FolderExists(SuiteDataFolder()));
}

// What a deployment tool of either bitness finds after an install: the shipped 32-bit program writes the
// suite key and the installed-programs entry in the 32-bit view (WOW6432Node) and installs into Program
// Files (x86); its x86_64 twin uses the 64-bit ones. A reader of the other view finds nothing.
TEST_F(Deployment, AnInstallLiesInTheViewAndProgramFolderOfTheProgramsOwnBitness) {
  // The bitness is taken from the test's own pointer size, so the test program and the setup
  // program must be built for the same one.
  const bool wow64 = sizeof(void*) == 4;
  const RegView own = wow64 ? RegView::k32Bit : RegView::k64Bit;
  const RegView other = wow64 ? RegView::k64Bit : RegView::k32Bit;
  const std::string programFiles = wow64 ? "C:\\Program Files (x86)\\" : "C:\\Program Files\\";
  const std::string folder = programFiles + "VINTRAL\\Orvo Suite III\\";
  // Checks the literal path against the helper first, so that a later mismatch points to the
  // install and not to the expected folder.
  ASSERT_EQ(folder, DefaultInstallFolder());
  MakeSuitePackage();
  InstallSilently();
  const std::string entry = CRegUnInstall::CurrentEntryKey();
  EXPECT_EQ(folder, RegReadString(kSuiteKeyPath, "RootPath", own));
  EXPECT_EQ(folder, RegReadString(entry, "InstallLocation", own));
  EXPECT_EQ("3.00.12", RegReadString(entry, "DisplayVersion", own));
  EXPECT_FALSE(RegKeyExists(kSuiteKeyPath, other));
  EXPECT_FALSE(RegKeyExists(entry, other));
  EXPECT_TRUE(FolderExists(folder + "Alpha"));
  if (wow64) {
    EXPECT_FALSE(FolderExists("C:\\Program Files\\VINTRAL")) << "the 64-bit Program Files";
  }
}

TEST_F(Deployment, TheEntrysQuietUninstallStringRemovesEverythingWithNoWindow) {
  MakeSuitePackage();
  InstallSilently();
  EndProcessesBelow(Package().Root(), 5000);
  const std::string key = CRegUnInstall::CurrentEntryKey();

  // What deployment tools and "Apps & Features" read.
  EXPECT_EQ("3.00.12", RegReadString(key, "DisplayVersion"));
  EXPECT_EQ(RegReadString(kSuiteKeyPath, "RootPath"), RegReadString(key, "InstallLocation"));
  EXPECT_EQ(DefaultInstallFolder(), RegReadString(key, "InstallLocation"));
  DWORD value = 0;
  ASSERT_TRUE(RegReadDword(key, "EstimatedSize", value));
  // 40 + 10 + 12.5 + 7 is 69.5 MB, and times 1024 that is 71168 KB, the unit Windows expects in
  // EstimatedSize.
  EXPECT_EQ(static_cast<DWORD>((40 + 10 + 12.5 + 7) * 1024), value) << "KB of Keystone, Alpha, Beta and Gamma";
  // Change (Modify) starts the uninstaller's repair window; winget's repair needs both flags clear.
  const std::string uninstaller = RegReadString(key, "QuietUninstallString");
  // Cutting the quiet command at its last " -u -s" leaves the quoted program, so both entries must
  // start the same file and differ only in their switches.
  EXPECT_EQ(uninstaller.substr(0, uninstaller.rfind(" -u -s")) + " /repair", RegReadString(key, "ModifyPath"));
  for (const char* flag : {"NoModify", "NoRepair"}) {
    // Preset to 1 so that a read which leaves the variable alone cannot pass for a clear flag.
    value = 1;
    EXPECT_TRUE(RegReadDword(key, flag, value)) << flag;
    EXPECT_EQ(0u, value) << flag;
  }
  SYSTEMTIME today;
  ::GetLocalTime(&today);
  EXPECT_EQ(CRegUnInstall::InstallDateOf(today), RegReadString(key, "InstallDate"));
  EXPECT_EQ(8u, RegReadString(key, "InstallDate").size());
  EXPECT_EQ("", RegReadString(key, "URLInfoAbout")) << "the package names none";

  // Run as it stands: a quoted program, then its switches.
  const std::string quiet = RegReadString(key, "QuietUninstallString");
  // The blank stands in for the first character of an empty string, which makes a missing value
  // fail here.
  ASSERT_EQ('"', quiet.empty() ? ' ' : quiet[0]) << quiet;
  const size_t close = quiet.find('"', 1);
  ASSERT_NE(std::string::npos, close) << quiet;
  // Drops both quotes: the text starts at index 1 and is close - 1 characters long. What follows
  // the closing quote is passed on as the arguments.
  const std::string exe = quiet.substr(1, close - 1);
  EXPECT_EQ(SuiteDataFolder() + "Setup.exe", exe);
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(exe, quiet.substr(close + 1)));
  // Remembers a window seen at any poll, since one that opened and closed again would be gone by
  // the time the process ends.
  bool sawWindow = false;
  WaitUntil(
      [&] {
        sawWindow = sawWindow || HasVisibleTopWindow(run.Pid());
        return !run.IsRunning();
      },
      kRunMs);
  EXPECT_FALSE(sawWindow);
  EXPECT_EQ(3010, run.WaitForExit(kRunMs));
  EXPECT_TRUE(run.Boxes().empty());
  // The list covers the install and the uninstall, whose entries start with a minus. The
  // applications go first and the Keystone last, and the final application carries "+removeall".
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Beta", "Gamma", "-Alpha", "-Beta", "-Gamma+removeall",
                                      "-Keystone"}),
            SetupsRun());
  EXPECT_FALSE(RegKeyExists(key));
  EXPECT_FALSE(RegKeyExists(kSuiteKeyPath));
}

TEST_F(Deployment, APassiveRunShowsItselfAsksNothingAndItsSavedSelectionReplaysQuietly) {
  MakeSuitePackage(1500);  // setups that take a moment: the window is there to be seen
  const std::string inf = TempFolder() + "orvo-selection-" + std::to_string(::GetCurrentProcessId()) + ".ini";
  ::DeleteFileA(inf.c_str());
  const std::string folder = OtherInstallFolder();
  {
    SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
    // The folder goes without its final backslash, because a backslash right before the closing
    // quote would escape that quote when the command line is split. The registry and the saved
    // file are still expected to hold the path with it.
    ASSERT_TRUE(run.Start(Package().SetupExe(),
                          "/passive /apps=Beta \"/dir=" + folder.substr(0, folder.size() - 1) + "\" /saveinf=" + inf));
    EXPECT_NE(nullptr, run.WaitForMainWindow(kRunMs)) << "no window";
    EXPECT_EQ(3010, run.WaitForExit(kRunMs)) << "the window did not close by itself";
    EXPECT_TRUE(run.Boxes().empty());
    const RunLogFile log = FindRunLog(run.Pid());
    EXPECT_TRUE(log.Has("Restart: not asked (passive run)")) << log.All();
  }
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Beta"}), SetupsRun());
  EXPECT_EQ(folder, RegReadString(kSuiteKeyPath, "RootPath"));
  EXPECT_EQ(folder, RegReadString(CRegUnInstall::CurrentEntryKey(), "InstallLocation"));
  char apps[256] = {};
  char dir[MAX_PATH] = {};
  ::GetPrivateProfileStringA("Selection", "Apps", "", apps, sizeof apps, inf.c_str());
  ::GetPrivateProfileStringA("Selection", "Dir", "", dir, sizeof dir, inf.c_str());
  EXPECT_EQ("Beta", std::string(apps));
  EXPECT_EQ(folder, std::string(dir));

  // Elsewhere (here: after everything is gone again), the file replays the selection silently.
  EndProcessesBelow(Package().Root(), 5000);
  ASSERT_TRUE(SimulateRestart());
  // The uninstall runs from the copy in the data folder, and it needs its own simulated restart
  // afterwards before the replay can start.
  ASSERT_EQ(3010, RunAndWait(SuiteDataFolder() + "Setup.exe", "-u -s", kRunMs));
  ASSERT_TRUE(SimulateRestart());
  RemoveSuiteTraces(folder);
  {
    SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
    ASSERT_TRUE(run.Start(Package().SetupExe(), "/q /loadinf=" + inf));
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));
    EXPECT_FALSE(run.ShowedWindow());
  }
  // The list keeps growing over the whole test: passive install, uninstall, then the replay with
  // the same two setups.
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Beta", "-Beta", "-Keystone", "Keystone", "Beta"}), SetupsRun());
  EXPECT_EQ(folder, RegReadString(kSuiteKeyPath, "RootPath"));
  ::DeleteFileA(inf.c_str());
}

TEST_F(Deployment, NoRestartInTheWindowLeavesOutTheRestartQuestion) {
  MakeSuitePackage();
  SetupRun& run = StartWindow("/norestart /apps=Alpha");
  HWND form = run.Main();
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kInstall)));
  HWND popup = run.WaitForPopup(English(L"InstallFinish"), kRunMs);
  ASSERT_NE(nullptr, popup) << "no finish popup";
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
  // Closing the finish popup is the last answer given. The exit code is still 3010, as the switch
  // drops the question and not the need to restart.
  EXPECT_EQ(3010, run.WaitForExit(kRunMs)) << "the window waited for a restart answer";
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha"}), SetupsRun());
  EXPECT_TRUE(FindRunLog(run.Pid()).Has("Restart: not asked (/norestart)"));
}

}  // namespace
