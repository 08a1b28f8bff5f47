#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/DataFolder.h"
#include "engine/RestartMarker.h"
#include "support/TestUtil.h"

namespace {

constexpr char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char kPendingRenames[] = "PendingFileRenameOperations";

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The strings of the pending-rename list (source and target entries alike); empty when the value is missing.
std::vector<std::string> PendingRenames() {
  std::vector<std::string> out;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExA(key, kPendingRenames, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0) {
    std::string data(size, '\0');
    if (::RegQueryValueExA(key, kPendingRenames, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) ==
            ERROR_SUCCESS &&
        type == REG_MULTI_SZ) {
      for (size_t pos = 0; pos < size;) {
        const std::string entry = data.c_str() + pos;
        out.push_back(entry);
        pos += entry.size() + 1;
      }
    }
  }
  ::RegCloseKey(key);
  return out;
}

void SetPendingRenamesValue(DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key));
  EXPECT_EQ(ERROR_SUCCESS, ::RegSetValueExA(key, kPendingRenames, 0, type, static_cast<const BYTE*>(data), size));
  ::RegCloseKey(key);
}

void DeletePendingRenames() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  ::RegDeleteValueA(key, kPendingRenames);
  ::RegCloseKey(key);
}

// How often the marker is scheduled for deletion (entries end in its path, after the "\??\" prefix).
int MarkerEntries() {
  const std::string marker = Lower(GetRestartMarkerPath());
  int count = 0;
  for (const std::string& entry : PendingRenames()) {
    const std::string e = Lower(entry);
    if (e.size() >= marker.size() && e.compare(e.size() - marker.size(), marker.size(), marker) == 0) ++count;
  }
  return count;
}

// The tests share the prefix's one data folder and the system's pending-rename list: each starts and ends
// with neither a marker nor a scheduled rename.
class RestartMarkerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(GetCommonDataFolderPath().empty());
    Clean();
  }
  void TearDown() override { Clean(); }
  static void Clean() {
    const std::string folder = GetDataFolderPath();
    ::DeleteFileA((folder + "lock").c_str());
    ::RemoveDirectoryA((folder + "lock").c_str());
    DeletePendingRenames();
  }
  // The folder path without creating it (so a test may put a file in its place).
  static std::string GetDataFolderPath() {
    const std::string marker = GetRestartMarkerPath();
    return marker.substr(0, marker.size() - 4);
  }
};

TEST_F(RestartMarkerTest, MarkerPathIsLockInTheDataFolder) {
  EXPECT_EQ(GetCommonDataFolder() + "lock", GetRestartMarkerPath());
}

// Asked after a full uninstall, when the data folder has gone: the answer must not bring it back.
TEST_F(RestartMarkerTest, AskingMakesNoDataFolder) {
  const std::string folder = GetDataFolderPath();
  ASSERT_TRUE(orvotest::RemoveTree(folder.substr(0, folder.size() - 1)));
  ASSERT_FALSE(orvotest::FolderExists(folder));
  EXPECT_EQ(folder + "lock", GetRestartMarkerPath());
  EXPECT_FALSE(IsRestartPending());
  EXPECT_FALSE(orvotest::FolderExists(folder)) << "the question made the folder it asks about";
  EXPECT_TRUE(CreateRestartMarker()) << "the marker makes its folder";
  EXPECT_TRUE(IsRestartPending());
}

TEST_F(RestartMarkerTest, PendingOnlyWhileTheMarkerFileExists) {
  const std::string marker = GetRestartMarkerPath();
  EXPECT_FALSE(IsRestartPending());
  ASSERT_TRUE(::CreateDirectoryA(marker.c_str(), nullptr));
  EXPECT_FALSE(IsRestartPending()) << "a folder of that name is no marker";
  ASSERT_TRUE(::RemoveDirectoryA(marker.c_str()));
  ASSERT_TRUE(orvotest::WriteTextFile(marker, ""));
  EXPECT_TRUE(IsRestartPending());
}

TEST_F(RestartMarkerTest, CreatesAMarkerStampedWithThisBootAndSchedulesItsDeletionOnce) {
  EXPECT_TRUE(CreateRestartMarker());
  EXPECT_TRUE(IsRestartPending());
  unsigned long long stamped = 0;
  ASSERT_TRUE(ReadMarkerStamp(orvotest::ReadTextFile(GetRestartMarkerPath()), stamped));
  EXPECT_NEAR(static_cast<double>(CurrentBootTime()), static_cast<double>(stamped), 2.0);
  EXPECT_EQ(1, MarkerEntries());

  EXPECT_TRUE(CreateRestartMarker()) << "an existing marker counts";
  EXPECT_EQ(1, MarkerEntries()) << "and is not scheduled again";
}

TEST_F(RestartMarkerTest, ExistingMarkerIsLeftAlone) {
  ASSERT_TRUE(orvotest::WriteTextFile(GetRestartMarkerPath(), "x"));
  EXPECT_TRUE(CreateRestartMarker());
  EXPECT_EQ("x", orvotest::ReadTextFile(GetRestartMarkerPath()));
  EXPECT_EQ(0, MarkerEntries());
}

// A file in the way of the data folder is moved aside; one that cannot be moved leaves no data folder,
// and no marker anywhere else.
TEST_F(RestartMarkerTest, NoMarkerWhenTheDataFolderCannotBeCreated) {
  const std::string folder = GetDataFolderPath();
  const std::string asFile = folder.substr(0, folder.size() - 1);
  ASSERT_TRUE(orvotest::RemoveTree(asFile) || !orvotest::FolderExists(asFile));
  ASSERT_TRUE(orvotest::WriteTextFile(asFile, "in the way"));
  {
    // Held without leave to delete or rename it.
    rook::ScopedHandle held(::CreateFileA(asFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_FALSE(CreateRestartMarker());
    EXPECT_FALSE(IsRestartPending());
    EXPECT_EQ(0, MarkerEntries());
    EXPECT_FALSE(orvotest::FileExists("lock"));
  }
  EXPECT_TRUE(CreateRestartMarker());
  EXPECT_TRUE(orvotest::FileExists(folder + "lock"));
  EXPECT_EQ("in the way", orvotest::ReadTextFile(asFile + ".moved1"));
  ASSERT_TRUE(::DeleteFileA((asFile + ".moved1").c_str()));
}

// A marker the system will never delete would keep the setup program from starting for good.
TEST_F(RestartMarkerTest, NoMarkerLeftWhenItsDeletionCannotBeScheduled) {
  // The system refuses to add to a pending-rename list of the wrong type.
  const DWORD wrongType = 1;
  SetPendingRenamesValue(REG_DWORD, &wrongType, sizeof wrongType);
  EXPECT_FALSE(CreateRestartMarker());
  EXPECT_FALSE(IsRestartPending());
}

TEST_F(RestartMarkerTest, RestartIsStarted) {
  // Under Wine the system call is a stub that only reports success: nothing restarts.
  EXPECT_TRUE(RestartWindows());
}

TEST_F(RestartMarkerTest, SimulatedRestartRemovesTheMarker) {
  ASSERT_TRUE(CreateRestartMarker());
  ASSERT_EQ(1, MarkerEntries());
  char system[MAX_PATH] = {};
  ASSERT_GT(::GetSystemDirectoryA(system, MAX_PATH), 0u);
  ASSERT_EQ(0, orvotest::RunAndWait(std::string(system) + "\\wineboot.exe", "-r", 120000));
  EXPECT_FALSE(IsRestartPending());
  EXPECT_FALSE(orvotest::FileExists(GetRestartMarkerPath()));
  EXPECT_EQ(0, MarkerEntries());
}

}  // namespace

// A marker whose deletion at the restart was lost must not lock the setup program out for good: one made
// in an earlier boot is stale and goes; one of this boot, or one without a stamp (an earlier version's),
// still means a restart is pending.
TEST_F(RestartMarkerTest, OnlyAMarkerOfAnEarlierBootIsStale) {
  struct Case {
    const char* name;
    long long bootsAgoSeconds;  // the stamp: this boot's start less this; -1: no stamp
    const char* content;        // without a stamp: the marker's content
    bool pending;
  };
  const Case cases[] = {
      {"this boot", 0, nullptr, true},
      {"this boot, read a second apart", 1, nullptr, true},
      {"a boot an hour earlier", 3600, nullptr, false},
      {"a boot a minute earlier", 60, nullptr, false},
      {"no stamp (an earlier version's empty marker)", -1, "", true},
      {"no stamp (unreadable)", -1, "boot soon\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string marker = GetRestartMarkerPath();
    const std::string content =
        c.bootsAgoSeconds >= 0 ? MarkerStamp(CurrentBootTime() - static_cast<unsigned long long>(c.bootsAgoSeconds))
                               : c.content;
    ASSERT_TRUE(orvotest::WriteTextFile(marker, content));
    EXPECT_EQ(c.pending, IsRestartPending());
    EXPECT_EQ(c.pending, orvotest::FileExists(marker)) << "a stale marker is deleted, a pending one kept";
    ::DeleteFileA(marker.c_str());
  }
}

TEST(RestartMarkerStamp, ReadsBackOnlyWhatItWrote) {
  unsigned long long boot = 0;
  ASSERT_TRUE(ReadMarkerStamp(MarkerStamp(13412345678ULL), boot));
  EXPECT_EQ(13412345678ULL, boot);
  const char* const unreadable[] = {
      "", "boot \r\n", "boot 12x\r\n", "Boot 12\r\n", "boot -12\r\n", "boot 99999999999999999999999\r\n"};
  for (const char* content : unreadable) {
    boot = 7;
    EXPECT_FALSE(ReadMarkerStamp(content, boot)) << content;
    EXPECT_EQ(7u, boot) << "left untouched: " << content;
  }
}

// A marker found in a folder moved aside is honoured only when it was made in this boot: stamped with it,
// or (an earlier version's, without a stamp) written since the boot started.
TEST(RestartMarkerStamp, OnlyAMarkerOfThisBootIsCarriedOver) {
  const unsigned long long boot = CurrentBootTime();
  const struct {
    const char* name;
    std::string content;
    unsigned long long written;
    bool ofThisBoot;
  } cases[] = {
      {"stamped with this boot", MarkerStamp(boot), boot - 86400, true},
      {"stamped with a boot an hour earlier, written now", MarkerStamp(boot - 3600), boot + 60, false},
      {"no stamp, written since the boot", "", boot + 60, true},
      {"no stamp, written a day before the boot", "", boot - 86400, false},
      {"unreadable stamp, written a day before the boot", "boot soon\r\n", boot - 86400, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ofThisBoot, IsMarkerOfThisBoot(c.content, c.written)) << c.name;
}
