// Installs that meet a full disk: the install folder or the data folder on a small drive of its own. A run
// that cannot fit is refused before any change; a copy of the uninstaller that runs out of space on the way
// leaves the previous copy and registration as they were. Both end with 112 and name the drive.
#include <gtest/gtest.h>

#include <memory>

#include "engine/RegUnInstall.h"
#include "engine/SuiteKeys.h"
#include "support/RunLogFile.h"
#include "support/SetupProgramTest.h"
#include "support/SmallDrive.h"
#include "support/TestUtil.h"
#include "support/WindowProbe.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

constexpr DWORD kStartMs = 30000;
constexpr DWORD kRunMs = 60000;
constexpr int kDiskFull = 112;

const char kSmallInstallFolder[] = "M:\\Orvo Suite III\\";
// What the window shows as "Space required" for the standard applications, all checked.
const std::wstring kRefusal =
    L"There is not enough space on drive M:\\ for the install folder M:\\Orvo Suite III\\: 69.5 MB required, 1 MB "
    L"available.";

// Bytes of the files below folder (ending in a backslash), each rounded up to 4 KB as tmpfs stores them.
uint64_t TreeBytes(const std::string& folder) {
  uint64_t total = 0;
  WIN32_FIND_DATAA data;
  HANDLE find = ::FindFirstFileA((folder + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      total += 4096 + TreeBytes(folder + name + "\\");
    } else {
      total += ((uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow) + 4095) / 4096 * 4096;
    }
  } while (::FindNextFileA(find, &data));
  ::FindClose(find);
  return total;
}

class DiskFull : public SetupProgramTest {
protected:
  // The drive M: of kb kilobytes; false (and the test skipped) when it cannot be made here.
  bool MakeSmallDrive(uint64_t kb) {
    m_drive = std::make_unique<SmallDrive>('M', kb);
    return m_drive->Ready();
  }
  const SmallDrive& Drive() const { return *m_drive; }

  // Nothing of the suite on this machine, and nothing on the small drive but what was there.
  void ExpectNothingChanged() {
    EXPECT_TRUE(SetupsRun().empty());
    EXPECT_FALSE(FileExists(SuiteDataFolder() + "lock"));
    EXPECT_EQ("", RegReadString(suite::kSuiteKey, "RootPath"));
    EXPECT_FALSE(FolderExists(kSmallInstallFolder));
    EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
    EXPECT_FALSE(FolderExists(SuiteShortcutFolder()));
  }

  // Destroyed after TearDown has ended the programs and removed what they left: the data folder may lie
  // on the drive, and its location must still be the test's while it goes.
  std::unique_ptr<SmallDrive> m_drive;
  std::unique_ptr<CommonAppDataAt> m_appData;
};

// The modes that show no box: the log and the exit code tell the refusal.
class UnattendedRefusal : public DiskFull, public ::testing::WithParamInterface<const char*> {};

}  // namespace

TEST_P(UnattendedRefusal, AnInstallFolderOnADriveTooSmallIsRefusedBeforeAnyChange) {
  if (!MakeSmallDrive(1024)) GTEST_SKIP() << Drive().Error();
  MakeSuitePackage();
  SetupRun run(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(Package().SetupExe(), std::string(GetParam()) + " -a \"/dir=M:\\Orvo Suite III\""));
  EXPECT_EQ(kDiskFull, run.WaitForExit(kRunMs));
  EXPECT_TRUE(run.Boxes().empty());
  const RunLogFile log = FindRunLog(run.Pid());
  EXPECT_TRUE(log.Has("Run refused before any change: " + Narrow(kRefusal))) << log.All();
  EXPECT_TRUE(log.Has("Exit code 112")) << log.All();
  ExpectNothingChanged();
}

INSTANTIATE_TEST_SUITE_P(DiskFull, UnattendedRefusal, ::testing::Values("/quiet", "/passive"),
                         [](const ::testing::TestParamInfo<const char*>& named) {
                           return std::string(named.param[1] == 'q' ? "Silent" : "Passive");
                         });

// The window shows the figures it checks, and the same refusal in its popup.
TEST_F(DiskFull, TheWindowRefusesARunThatCannotFitWithTheDriveNamed) {
  if (!MakeSmallDrive(1024)) GTEST_SKIP() << Drive().Error();
  MakeSuitePackage();
  SetupRun& run = StartWindow("\"/dir=M:\\Orvo Suite III\"");
  HWND form = run.Main();
  ASSERT_NE(nullptr, form);
  EXPECT_EQ(L"69.5 MB", ControlText(form, ctlid::kRequirementValue));
  EXPECT_EQ(L"1 MB", ControlText(form, ctlid::kAvailableValue));
  ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kInstall)));
  HWND popup = run.WaitForPopup(kRefusal, kRunMs);
  ASSERT_NE(nullptr, popup) << "no popup naming the drive";
  EXPECT_EQ(L"Error", ControlText(popup, ctlid::kPopupTitle));
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
  EXPECT_EQ(kDiskFull, run.WaitForExit(kRunMs));
  ExpectNothingChanged();
}

// The data folder on the small drive: a first install fits; during the second, another program fills the
// drive, and the new uninstaller copy runs out of space half-way.
TEST_F(DiskFull, AnUninstallerCopyThatRunsOutOfSpaceLeavesThePreviousOne) {
  MakeSuitePackage();
  const uint64_t packageKb = TreeBytes(Package().Root()) / 1024;
  // Room for the first copy, and at the second run's check for a new one beside it.
  if (!MakeSmallDrive(2 * packageKb + 4096)) GTEST_SKIP() << Drive().Error();
  m_appData = std::make_unique<CommonAppDataAt>("M:\\ProgramData");
  const std::string data = SuiteDataFolder();
  ASSERT_EQ("M:\\ProgramData\\VINTRAL\\Orvo Suite III\\", data);
  const std::string entry = CRegUnInstall::CurrentEntryKey();
  InstallSilently();
  EndProcessesBelow(Package().Root(), 5000);
  ASSERT_TRUE(FileExists(data + "Setup.exe"));
  // What the previous copy and registration were.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, entry.c_str(), 0, KEY_SET_VALUE, &key));
  ::RegSetValueExA(key, "DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>("3.00.11"), 8);
  ::RegCloseKey(key);
  ASSERT_TRUE(WriteTextFile(data + "version.ini", "[common]\r\nversion=3.00.11\r\n"));
  const std::string alphaIni = Package().Root() + "Alpha\\AppSetup\\AppSetup.ini";
  ASSERT_TRUE(::WritePrivateProfileStringA("Substitute", "FillFile", "M:\\filler.bin", alphaIni.c_str()));
  ASSERT_TRUE(::WritePrivateProfileStringA("Substitute", "FillKeepKb", "256", alphaIni.c_str()));

  SetupRun run;
  ASSERT_TRUE(run.Start(Package().SetupExe(), "/quiet -a"));
  EXPECT_EQ(kDiskFull, run.WaitForExit(kRunMs));
  const RunLogFile log = FindRunLog(run.Pid());
  EXPECT_TRUE(log.Has("There is not enough space on drive M:\\ for the uninstaller copy in " + data)) << log.All();
  EXPECT_TRUE(log.Has("Exit code 112")) << log.All();
  EXPECT_FALSE(log.Has("Run refused before any change")) << log.All();
  // The applications ran up to the one whose staged copy no longer found room (each is copied beside the data
  // folder before its setup starts); the suite's uninstaller and registration are the previous ones, whole.
  EXPECT_EQ((std::vector<std::string>{"Keystone", "Alpha", "Beta", "Gamma", "Keystone", "Alpha"}), SetupsRun());
  EXPECT_EQ("3.00.11", RegReadString(entry, "DisplayVersion"));
  EXPECT_EQ("[common]\r\nversion=3.00.11\r\n", ReadTextFile(data + "version.ini"));
  EXPECT_TRUE(FileExists(data + "Setup.exe"));
  EXPECT_TRUE(FileExists(SuiteShortcutFolder() + "Uninstall Orvo Suite 3.lnk"));
  // No partial copy beside it.
  EXPECT_FALSE(FolderExists("M:\\ProgramData\\VINTRAL\\Orvo Suite III.new")) << log.All();
  EXPECT_FALSE(FolderExists("M:\\ProgramData\\VINTRAL\\Orvo Suite III.old"));
}

// The install folder on the small drive, room enough at the start; another program fills it during the
// run, and the next application's setup fails for want of room.
TEST_F(DiskFull, AnInstallFolderDriveFilledDuringTheRunEndsWith112) {
  if (!MakeSmallDrive(80 * 1024)) GTEST_SKIP() << Drive().Error();
  MakeSuitePackage();
  const std::string alphaIni = Package().Root() + "Alpha\\AppSetup\\AppSetup.ini";
  ASSERT_TRUE(::WritePrivateProfileStringA("Substitute", "FillFile", "M:\\filler.bin", alphaIni.c_str()));
  ASSERT_TRUE(::WritePrivateProfileStringA("Substitute", "FillKeepKb", "64", alphaIni.c_str()));
  SetupRun run;
  ASSERT_TRUE(run.Start(Package().SetupExe(), "/quiet -a \"/dir=M:\\Orvo Suite III\""));
  EXPECT_EQ(kDiskFull, run.WaitForExit(kRunMs));
  const RunLogFile log = FindRunLog(run.Pid());
  EXPECT_TRUE(
      log.Has("The install folder's drive ran out of space: There is not enough space on drive M:\\ for the "
              "install folder M:\\Orvo Suite III\\: 12.5 MB required, 0 MB available."))
      << log.All();
  EXPECT_TRUE(log.Has("Beta: install failed")) << log.All();
  EXPECT_TRUE(log.Has("Exit code 112")) << log.All();
}
