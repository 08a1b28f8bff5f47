// The room check before an install, on a drive of known size: a tmpfs the test mounts as M:.
#include "engine/DiskSpace.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/SmallDrive.h"
#include "support/TestUtil.h"

using namespace orvotest;

namespace {

constexpr uint64_t kMb = 0x100000;

class DiskSpace : public ::testing::Test {
protected:
  static void SetUpTestSuite() { s_drive = std::make_unique<SmallDrive>('M', 1024); }
  static void TearDownTestSuite() { s_drive.reset(); }
  void SetUp() override {
    if (!s_drive->Ready()) GTEST_SKIP() << s_drive->Error();
  }
  static std::unique_ptr<SmallDrive> s_drive;
};

std::unique_ptr<SmallDrive> DiskSpace::s_drive;

struct RoomCase {
  const char* name;
  const char* installFolder;
  double requiredMb;
  const char* dataFolder;
  uint64_t packageBytes;
  const char* refusedDrive;  // nullptr: the run fits
  const char* refusedWhat;
};

// M: holds 1 MB; C: (the host's disk) far more than any of these.
const RoomCase kRoomCases[] = {
    {"FitsOnTheSmallDrive", "M:\\Suite\\", 0.5, "C:\\ProgramData\\Data\\", kMb, nullptr, nullptr},
    {"InstallFolderTooSmall", "M:\\Suite\\", 2, "C:\\ProgramData\\Data\\", kMb, "M:\\",
     "the install folder M:\\Suite\\"},
    {"DataFolderTooSmall", "C:\\Suite\\", 2, "M:\\Data\\", 2 * kMb, "M:\\", "the uninstaller copy in M:\\Data\\"},
    // Each fits alone; together they do not.
    {"BothOnOneDriveTakeTheSum", "M:\\Suite\\", 0.6, "m:\\Data\\", kMb * 6 / 10, "M:\\",
     "the install folder M:\\Suite\\ and the uninstaller copy in m:\\Data\\"},
    // A drive whose free space cannot be told is not refused: the run's own folder checks speak for it.
    {"UnknownDriveIsNotRefused", "Q:\\Suite\\", 1e9, "Q:\\Data\\", kMb, nullptr, nullptr},
};

class RoomCheck : public DiskSpace, public ::testing::WithParamInterface<RoomCase> {};

}  // namespace

TEST_P(RoomCheck, RefusesWhatCannotFit) {
  const RoomCase& c = GetParam();
  const std::optional<SpaceShortage> shortage =
      CheckRunSpace(c.installFolder, c.requiredMb, c.dataFolder, c.packageBytes);
  if (c.refusedDrive == nullptr) {
    if (shortage) ADD_FAILURE() << "refused: " << Narrow(DiskFullMessage(*shortage));
    return;
  }
  ASSERT_TRUE(shortage);
  EXPECT_EQ(c.refusedDrive, shortage->drive);
  EXPECT_EQ(c.refusedWhat, shortage->what);
  EXPECT_EQ(1u, shortage->availableMb);
}

INSTANTIATE_TEST_SUITE_P(DiskSpace, RoomCheck, ::testing::ValuesIn(kRoomCases),
                         [](const ::testing::TestParamInfo<RoomCase>& named) { return named.param.name; });

TEST_F(DiskSpace, TheMessageNamesTheDriveWhatAndTheFigures) {
  const std::optional<SpaceShortage> shortage = CheckRunSpace("M:\\Suite\\", 69.5, "C:\\ProgramData\\Data\\", 0);
  ASSERT_TRUE(shortage);
  EXPECT_EQ(
      L"There is not enough space on drive M:\\ for the install folder M:\\Suite\\: 69.5 MB required, 1 MB "
      L"available.",
      DiskFullMessage(*shortage));
}

// Files take whole clusters on the drive that receives them: a package of small files needs more room than
// its bytes.
TEST_F(DiskSpace, FolderBytesRoundEachFileUpToTheTargetsCluster) {
  TempDir folder;
  MakeFolders(folder.Path() + "sub");
  ASSERT_TRUE(WriteTextFile(folder.Path() + "one.bin", "x"));
  ASSERT_TRUE(WriteTextFile(folder.Path() + "sub\\more.bin", std::string(4097, 'y')));
  // tmpfs stores in 4 KB pages: 4 KB for the first file, 8 KB for the second, 4 KB for the folder's entry.
  EXPECT_EQ(16384u, FolderBytesOn(folder.PathW(), "M:\\Data\\"));
}
