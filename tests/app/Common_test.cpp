/*
 * Checks how programs are started and how folders are copied and deleted, using real processes and
 * real folders but a recorded message box and a clock that only notes its requests. RunnerTest
 * puts both replacements in place before a test and takes the message box back afterwards. A test
 * then compares what the tools left in m_log, what the clock was asked for and what landed in
 * g_boxes. The Folders tests need none of this and work on a temporary tree.
 */
#include <gtest/gtest.h>
#include <objbase.h>

#include <mutex>

#include "Common.h"
#include "support/DriverPackage.h"
#include "support/QuickClock.h"
#include "support/TestUtil.h"

using namespace orvotest;

namespace {

// Copies of the strings, because a caller's buffers need only live as long as its message box
// call.
struct Box {
  std::string text, caption;
  UINT type;
};
// Guards additions from whichever thread shows a box. The tests read g_boxes without it, so they
// do so once the call under test has returned.
std::mutex g_boxLock;
std::vector<Box> g_boxes;

// Returns IDOK at once, so the caller goes on as if OK had been clicked. Neither string may be
// null, since both become a std::string.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  std::lock_guard<std::mutex> lock(g_boxLock);
  g_boxes.push_back({text, caption, type});
  return IDOK;
}

// Records message boxes instead of showing them, installs a quick clock and puts the current folder
// back (RunProgram changes it, and a current folder could not be removed).
class RunnerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The list is global and would otherwise still hold the boxes of the test before.
    g_boxes.clear();
    m_oldBox = g_pfnMessageBox;
    g_pfnMessageBox = RecordBox;
    char cwd[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, cwd);
    m_cwd = cwd;
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A registration left by an interrupted run would make the service look installed before its
    // installer ran.
    RemoveHelperServiceRegistration();
  }
  void TearDown() override {
    ::SetCurrentDirectoryA(m_cwd.c_str());
    g_pfnMessageBox = m_oldBox;
    RemoveHelperServiceRegistration();
    ::CoUninitialize();
  }

  // Recorded working folders have no closing backslash, while the package's paths do: "C:\pkg\"
  // becomes "C:\pkg".
  static std::string NoSlash(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
  }

  QuickClock m_clock;
  // Declared after m_clock, whose address it takes; members are destroyed in reverse order, so the
  // scope ends while the clock still exists.
  ScopedClock m_scope{&m_clock};
  ScopedToolLog m_log;

private:
  MessageBoxProc m_oldBox = nullptr;
  std::string m_cwd;
};

std::string CurrentFolder() {
  char cwd[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, cwd);
  return cwd;
}

}  // namespace

TEST_F(RunnerTest, RunProgramQuotesThePathAndWorksInTheProgramsFolder) {
  DriverPackage package;
  const std::string exe = package.Folder() + "DrvResource\\VNIO2\\InstDrv.exe";
  RunProgram(Widen(exe), L" -i", true, false);

  const auto starts = m_log.Starts();
  ASSERT_EQ(1u, starts.size());
  // Two blanks: one separates the quoted path from the arguments, the other is the first character
  // of " -i".
  EXPECT_EQ("\"" + exe + "\"  -i", starts[0].commandLine);
  EXPECT_EQ(NoSlash(package.Folder() + "DrvResource\\VNIO2\\"), starts[0].folder);
  EXPECT_EQ(std::vector<std::string>{"install"}, m_log.Notes("InstDrv.exe"));
  // The working folder is not just given to the new process: the caller's own current folder has
  // moved as well.
  EXPECT_EQ(starts[0].folder, CurrentFolder());
  EXPECT_TRUE(g_boxes.empty());
  // The pause after the start, then a wait without limit.
  ASSERT_EQ(2u, m_clock.Requests().size());
  EXPECT_FALSE(m_clock.Requests()[0].isWait);
  EXPECT_EQ(200u, m_clock.Requests()[0].ms);
  EXPECT_TRUE(m_clock.Requests()[1].isWait);
  EXPECT_EQ(INFINITE, m_clock.Requests()[1].ms);
}

TEST_F(RunnerTest, RunProgramWithoutWaitOnlyPauses) {
  DriverPackage package;
  const std::string exe = package.Folder() + "SetupHelper.exe";
  RunProgram(Widen(exe), L"x", false, true);
  ASSERT_EQ(1u, m_clock.Requests().size());
  EXPECT_FALSE(m_clock.Requests()[0].isWait);
  // Let it end before its folder goes.
  for (int i = 0; i < 200 && m_log.Starts().empty(); ++i) ::Sleep(50);
  // The loop above allows up to 200 x 50 ms = 10 s. It calls ::Sleep directly, so this time really
  // passes and is not noted by m_clock.
  EXPECT_EQ(1u, m_log.Starts().size());
  ::Sleep(300);
}

TEST_F(RunnerTest, FailedStartShowsOneErrorBoxAndDoesNotWait) {
  TempDir temp;
  struct Case {
    std::wstring path;
    // Left empty where the error code is not fixed; then only the text around the code is
    // compared.
    std::string text;
  } cases[] = {
      {Widen(temp.Path()) + L"missing.exe", "CreateProcess failed (2).\n"},
      {L"", ""},  // the path "EXEPATH" gives when missing: any error code
  };
  for (const auto& c : cases) {
    g_boxes.clear();
    m_clock.Clear();
    RunProgram(c.path, L"", true, false);
    ASSERT_EQ(1u, g_boxes.size());
    if (!c.text.empty()) {
      EXPECT_EQ(c.text, g_boxes[0].text);
    } else {
      // rfind with position 0 can match only at the start, so this is a "starts with" test.
      EXPECT_EQ(0u, g_boxes[0].text.rfind("CreateProcess failed (", 0)) << g_boxes[0].text;
      EXPECT_EQ(").\n", g_boxes[0].text.substr(g_boxes[0].text.size() - 3));
    }
    EXPECT_EQ("Error", g_boxes[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_OK), g_boxes[0].type);
    // Without a process there is neither a pause nor a wait, even though waiting was asked for.
    EXPECT_TRUE(m_clock.Requests().empty());
  }
}

TEST_F(RunnerTest, DriverInstallersRunInOrderWithTheirCommandLines) {
  DriverPackage package;
  const std::string pkg = package.Folder();
  RunDriverInstallers(package.FolderW());

  const auto starts = m_log.Starts();
  ASSERT_EQ(4u, starts.size());
  const std::string drv = pkg + "DrvResource\\";
  // The closing blank of the kpIns.exe command line is the separator, followed by empty arguments.
  const ScopedToolLog::Start expected[] = {
      {"SetupHelper.exe", "\"" + pkg + "SetupHelper.exe\" " + pkg, NoSlash(pkg)},
      {"InstDrv.exe", "\"" + drv + "VNIO2\\InstDrv.exe\"  -i", drv + "VNIO2"},
      {"InstDrv.exe", "\"" + drv + "VNIO3\\InstDrv.exe\"  -i", drv + "VNIO3"},
      {"kpIns.exe", "\"" + drv + "KPRT\\kpIns.exe\" ", drv + "KPRT"},
  };
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(expected[i].exe, starts[i].exe) << i;
    EXPECT_EQ(expected[i].commandLine, starts[i].commandLine) << i;
    EXPECT_EQ(expected[i].folder, starts[i].folder) << i;
  }
  // The helper got the folder unquoted, spaces and all.
  EXPECT_EQ(std::vector<std::string>{"package=" + pkg}, m_log.Notes("SetupHelper.exe"));
  EXPECT_EQ((std::vector<std::string>{"install", "install"}), m_log.Notes("InstDrv.exe"));
  EXPECT_TRUE(g_boxes.empty());
  // Each start is followed by its 200 ms pause; the extra 100 ms falls between the third start and
  // the fourth.
  EXPECT_EQ((std::vector<DWORD>{200, 200, 200, 100, 200}), m_clock.Sleeps());
  EXPECT_EQ(Widen(package.KprtFolder() + "KprtSvc.exe"), GetKprtExePath());
}

// A failed start does not end the sequence: three starts and one box account for the four
// programs.
TEST_F(RunnerTest, MissingVnio3ShowsOneBoxAndStillInstallsTheService) {
  DriverPackageOptions options;
  options.withVnio3 = false;
  DriverPackage package(options);
  RunDriverInstallers(package.FolderW());

  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_EQ(0u, g_boxes[0].text.rfind("CreateProcess failed (", 0)) << g_boxes[0].text;
  const auto starts = m_log.Starts();
  ASSERT_EQ(3u, starts.size());
  EXPECT_EQ("SetupHelper.exe", starts[0].exe);
  EXPECT_EQ("InstDrv.exe", starts[1].exe);
  EXPECT_EQ("kpIns.exe", starts[2].exe);
  EXPECT_FALSE(GetKprtExePath().empty());
}

TEST_F(RunnerTest, DriverInstallThreadUsesTheRunningProgramsFolder) {
  // Called directly, so it runs on the test's own thread and has finished when the checks begin.
  EXPECT_EQ(1u, DriverInstallThread(nullptr));
  // The build folder holds SetupHelper.exe but no driver folders: what does not start is reported.
  const auto starts = m_log.Starts();
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ("SetupHelper.exe", starts[0].exe);
  EXPECT_EQ(std::vector<std::string>{"package=" + BinDir()}, m_log.Notes("SetupHelper.exe"));
  // Each of the four programs leaves either a start or a box, so the sum holds whichever of them
  // the build folder contains.
  EXPECT_EQ(4u, starts.size() + g_boxes.size());
}

TEST_F(RunnerTest, HelperServiceBecomesAvailableOnceItsInstallerRan) {
  DriverPackage package;
  EXPECT_TRUE(GetKprtExePath().empty());
  EXPECT_FALSE(IsHelperServiceAvailable());

  RunProgram(Widen(package.KprtFolder() + "kpIns.exe"), L"", true, false);
  EXPECT_EQ(Widen(package.KprtFolder() + "KprtSvc.exe"), GetKprtExePath());
  EXPECT_TRUE(IsHelperServiceAvailable());
  EXPECT_TRUE(IsHelperServiceAvailable());  // a second client of the same or a new server
}

TEST_F(RunnerTest, LateServiceRegistersOnlyAfterItsLateStarts) {
  DriverPackageOptions options;
  // The installer then records only the service's path, so the path is known while the service is
  // still unavailable.
  options.kpInsRegistersClass = false;
  options.serviceLateStarts = 1;
  DriverPackage package(options);
  RunProgram(Widen(package.KprtFolder() + "kpIns.exe"), L"", true, false);
  const std::wstring service = GetKprtExePath();
  ASSERT_FALSE(service.empty());
  EXPECT_FALSE(IsHelperServiceAvailable());

  // With one late start set, this first run only notes "late"; the second one registers the
  // service.
  RunProgram(service, L"", true, false);
  EXPECT_FALSE(IsHelperServiceAvailable());
  RunProgram(service, L"", true, false);
  EXPECT_TRUE(IsHelperServiceAvailable());
  EXPECT_EQ(std::vector<std::string>{"late"}, m_log.Notes("KprtSvc.exe"));
}

TEST(Folders, CopyFolderContentsCopiesTheWholeTreeOverAnExistingTarget) {
  TempDir temp;
  const std::string source = temp.Path() + "package\\";
  MakeFolders(source + "LangFiles\\English\\");
  MakeFolders(source + "Empty\\");
  WriteTextFile(source + "Setup.exe", "new setup");
  WriteTextFile(source + "LangFiles\\English\\English.ini", "[x]\r\n");
  const std::string target = temp.Path() + "data folder\\";
  ::CreateDirectoryA(target.c_str(), nullptr);
  WriteTextFile(target + "Setup.exe", "old");
  WriteTextFile(target + "install.log", "kept");

  ASSERT_TRUE(CopyFolderContents(source, target));
  EXPECT_EQ("new setup", ReadTextFile(target + "Setup.exe"));
  EXPECT_EQ("[x]\r\n", ReadTextFile(target + "LangFiles\\English\\English.ini"));
  EXPECT_TRUE(FolderExists(target + "Empty"));
  // The copy merges into the target: files of the same name are replaced, others stay.
  EXPECT_EQ("kept", ReadTextFile(target + "install.log"));
  EXPECT_EQ("new setup", ReadTextFile(source + "Setup.exe"));
}

TEST(Folders, CopyFolderContentsCreatesTheTargetAndRejectsOverlongPaths) {
  TempDir temp;
  const std::string source = temp.Path() + "src\\";
  MakeFolders(source);
  WriteTextFile(source + "a.txt", "a");
  // The target is given without a closing backslash here and with one in the test above; both
  // forms work.
  EXPECT_TRUE(CopyFolderContents(source, temp.Path() + "new"));
  EXPECT_EQ("a", ReadTextFile(temp.Path() + "new\\a.txt"));

  // 250 characters on top of the temporary folder's path exceed MAX_PATH (260). The path is tried
  // as target and as source.
  const std::string deep = temp.Path() + std::string(250, 'd');
  EXPECT_FALSE(CopyFolderContents(source, deep));
  EXPECT_FALSE(CopyFolderContents(deep, temp.Path() + "other"));
}

TEST(Folders, DeleteFolderRemovesTheTreeForGood) {
  TempDir temp;
  const std::string folder = temp.Path() + "Orvo Suite III\\";
  MakeFolders(folder + "LangFiles\\English\\");
  WriteTextFile(folder + "Setup.exe", "x");
  WriteTextFile(folder + "LangFiles\\English\\English.ini", "y");
  ASSERT_TRUE(DeleteFolder(folder));
  EXPECT_FALSE(FolderExists(folder));
  EXPECT_TRUE(FolderExists(temp.Path()));
}

TEST(Folders, DeleteFolderRefusesWhatIsNotOneOfOurFolders) {
  TempDir temp;
  WriteTextFile(temp.Path() + "file.txt", "x");
  // With the current folder inside the temp folder, a drive root cut to "C:" would name it.
  char cwd[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, cwd);
  ::SetCurrentDirectoryA(temp.Path().c_str());
  // An empty path, a missing folder, a plain file, and a drive root with one and with two closing
  // backslashes.
  const std::string cases[] = {"", temp.Path() + "missing\\", temp.Path() + "file.txt", "C:\\", "C:\\\\"};
  for (const auto& path : cases) EXPECT_FALSE(DeleteFolder(path)) << path;
  ::SetCurrentDirectoryA(cwd);
  EXPECT_TRUE(FileExists(temp.Path() + "file.txt"));
  EXPECT_TRUE(FolderExists("C:\\windows"));
}
