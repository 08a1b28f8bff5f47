// Whoever can write the package folder must not get to choose what runs as administrator: every program of
// the package starts from its staged copy beside the data folder, a link in the package is never followed
// into the copy, what the package becomes after it was staged changes nothing, and the helper service is
// registered in the data folder, which stays, not in the package or the staging folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileutl/WinFileFind.h"
#include "support/FolderLink.h"
#include "support/RunLogFile.h"
#include "support/SetupProgramTest.h"
#include "support/TestUtil.h"
#include "support/WindowDriver.h"
#include "support/WindowProbe.h"
#include "system/UniqueHandle.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

constexpr DWORD kRunMs = 120000;
constexpr char kServiceKey[] = "SOFTWARE\\VINTRAL\\KPRT";
constexpr char kServerKey[] = "SOFTWARE\\Classes\\CLSID\\{BC50CF2A-E12C-4F18-90CE-714CC8600CEE}\\LocalServer32";
const std::wstring kInstallFinish = L"The selected applications have been installed.";
const std::wstring kRebootQuestion =
    L"Windows must be restarted for the changes to take effect.\nDo you want to restart Windows now?";

class Staging : public SetupProgramTest {
protected:
  // <data folder>.new\, where a run stages the package.
  static std::string StagingFolder() {
    std::string folder = SuiteDataFolder();
    folder.insert(folder.size() - 1, ".new");
    return folder;
  }
  // Every file name below folder.
  static std::vector<std::string> FileNamesBelow(const std::string& folder) {
    std::vector<std::string> names;
    rook::WinDirTraverser walk;
    walk.Open(folder.substr(0, folder.size() - 1), true);
    for (; !walk.IsEnd(); walk.Next()) {
      if (!(walk.GetData().dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(walk.GetData().cFileName);
    }
    return names;
  }
  static bool StartsWith(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && _strnicmp(text.c_str(), start.c_str(), start.size()) == 0;
  }
  // The helper service's program, as its installer registered it: its path and its COM class's server.
  void ExpectServiceRegisteredIn(const std::string& folder) {
    const std::string service = folder + "DrvResource\\KPRT\\KprtSvc.exe";
    EXPECT_EQ(service, RegReadString(kServiceKey, "EXEPATH"));
    EXPECT_EQ("\"" + service + "\"", RegReadString(kServerKey, ""));
  }
};

TEST_F(Staging, EveryProgramStartsFromTheStagedCopyAndTheServiceIsRegisteredInTheDataFolder) {
  MakeSuitePackage();
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(Package().SetupExe(), "-s -a"));
  ASSERT_EQ(3010, run.WaitForExit(kRunMs));
  const RunLogFile log = FindRunLog(run.Pid());

  const std::string staged = StagingFolder();
  const std::string data = SuiteDataFolder();
  std::vector<std::string> programs;
  for (const ScopedToolLog::Start& start : m_log.Starts()) {
    // The helper service's server is started by COM, by its registration.
    if (start.commandLine.find("-Embedding") != std::string::npos) continue;
    ASSERT_EQ('"', start.commandLine[0]) << start.commandLine;
    const std::string program = start.commandLine.substr(1, start.commandLine.find('"', 1) - 1);
    EXPECT_FALSE(StartsWith(program, Package().Root())) << program;
    // Each in its own folder of the copy; the command line keeps its form.
    EXPECT_EQ(program.substr(0, program.find_last_of('\\')), start.folder) << program;
    programs.push_back(program.substr(StartsWith(program, staged) ? staged.size() : 0));
  }
  const std::vector<std::string> expected = {
      "SetupHelper.exe",
      "DrvResource\\VNIO2\\InstDrv.exe",
      "DrvResource\\VNIO3\\InstDrv.exe",
      "DrvResource\\KPRT\\kpIns.exe",
      "Keystone\\AppSetup\\Setup.exe",
      "Alpha\\AppSetup\\Setup.exe",
      "Beta\\AppSetup\\Setup.exe",
      "Gamma\\AppSetup\\Setup.exe",
      // Once the copy is the uninstaller copy, the service is registered from it.
      data + "DrvResource\\KPRT\\kpIns.exe",
  };
  EXPECT_EQ(expected, programs) << log.All();
  // The helper's parameter is the folder it runs from.
  EXPECT_EQ(std::vector<std::string>{"package=" + staged}, m_log.Notes("SetupHelper.exe"));
  ExpectServiceRegisteredIn(data);
  // The probe library that stays loaded is loaded from a copy apart, which is not renamed.
  EXPECT_TRUE(log.Has("Staged and checked apart, to stay loaded: " + Package().Root() + "DrvResource in " +
                      staged.substr(0, staged.size() - 1) + ".lib\\"))
      << log.All();

  // The staged copy is the uninstaller copy now: complete, and nothing stays beside it.
  EXPECT_FALSE(FolderExists(staged)) << log.All();
  EXPECT_TRUE(FileExists(data + "Setup.exe"));
  EXPECT_TRUE(FileExists(data + "Gamma\\AppSetup\\Setup.exe"));
  EXPECT_TRUE(FileExists(data + "ImageResource\\setup_back.png"));
}

// A folder link in the package (a junction, or under Wine a host's symbolic link) is neither followed nor
// copied, and neither is a file with a second name: what they lead to never reaches the copy, which others
// can read.
TEST_F(Staging, ALinkOrAHardLinkedFileInThePackageIsNotCopied) {
  TempDir outside;
  ASSERT_TRUE(WriteTextFile(outside.Path() + "secret.txt", "administrators only"));
  ASSERT_TRUE(WriteTextFile(outside.Path() + "other.txt", "administrators only"));
  MakeSuitePackage();
  const std::string root = Package().Root();
  ASSERT_TRUE(
      ::CreateHardLinkA((root + "Beta\\AppSetup\\hard.txt").c_str(), (outside.Path() + "other.txt").c_str(), nullptr));
  const bool linked =
      MakeAnyFolderLink(root + "Alpha\\AppSetup\\linked", outside.Path().substr(0, outside.Path().size() - 1));

  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(Package().SetupExe(), "-s -a"));
  ASSERT_EQ(3010, run.WaitForExit(kRunMs));
  const RunLogFile log = FindRunLog(run.Pid());
  const std::string data = SuiteDataFolder();
  EXPECT_TRUE(FileExists(data + "Beta\\AppSetup\\Setup.exe"));
  EXPECT_FALSE(FileExists(data + "Beta\\AppSetup\\hard.txt"));
  EXPECT_TRUE(log.Has("Beta\\AppSetup\\hard.txt is a file with a second name")) << log.All();
  if (!linked) GTEST_SKIP() << "this system makes neither a junction nor a host's symbolic link it lists as a link";
  EXPECT_FALSE(FolderExists(data + "Alpha\\AppSetup\\linked"));
  for (const std::string& name : FileNamesBelow(data)) EXPECT_NE("secret.txt", name);
  EXPECT_TRUE(log.Has("Alpha\\AppSetup\\linked is a link")) << log.All();
}

// Once staged, the package's files are never read again for the run: changed or locked by someone else
// afterwards, the programs that start and the uninstaller copy are what was staged.
TEST_F(Staging, WhatThePackageBecomesAfterItWasStagedChangesNothing) {
  MakeSuitePackage();
  const std::string root = Package().Root();
  const std::string original = ReadTextFile(root + "DrvResource\\VNIO2\\InstDrv.exe");
  const std::string version = ReadTextFile(root + "version.ini");
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(Package().SetupExe(), ""));
  HWND form = run.WaitForMainWindow(kRunMs);
  ASSERT_NE(nullptr, form) << run.Describe();
  // The start-up has staged the root's files and DrvResource and run the installers from there.
  ASSERT_TRUE(WriteTextFile(root + "DrvResource\\VNIO2\\InstDrv.exe", "planted"));
  ASSERT_TRUE(WriteTextFile(root + "version.ini", "[common]\r\nversion=9.99\r\n"));
  rook::ScopedHandle locked(::CreateFileA((root + "DrvResource\\KPRT\\kpIns.exe").c_str(), GENERIC_READ, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(locked);

  ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kInstall)));
  HWND popup = run.WaitForPopup(kInstallFinish, kRunMs);
  ASSERT_NE(nullptr, popup) << run.Describe();
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
  popup = run.WaitForPopup(kRebootQuestion, kRunMs);
  ASSERT_NE(nullptr, popup) << run.Describe();
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupCancel)));
  EXPECT_EQ(3010, run.WaitForExit(kRunMs));
  const RunLogFile log = FindRunLog(run.Pid());
  EXPECT_TRUE(run.Boxes().empty());

  const std::string data = SuiteDataFolder();
  EXPECT_TRUE(original == ReadTextFile(data + "DrvResource\\VNIO2\\InstDrv.exe"));
  EXPECT_EQ(version, ReadTextFile(data + "version.ini"));
  EXPECT_TRUE(FileExists(data + "DrvResource\\KPRT\\kpIns.exe"));
  EXPECT_TRUE(log.Has("Installed-programs entry registered")) << log.All();
  ExpectServiceRegisteredIn(data);
}

}  // namespace
