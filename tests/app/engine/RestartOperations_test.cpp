#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/RestartOperations.h"
#include "support/TestUtil.h"
#include "system/UniqueHandle.h"

using namespace orvotest;

namespace {

constexpr char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// The list the system carries out at the next restart, each string as it stands.
std::vector<std::wstring> Pending() {
  std::vector<std::wstring> entries;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &key) != ERROR_SUCCESS) return entries;
  const rook::ScopedRegKey owned(key);
  DWORD bytes = 0;
  if (::RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
    return entries;
  }
  std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 2, L'\0');
  ::RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                     &bytes);
  for (size_t at = 0; at < bytes / sizeof(wchar_t);) {
    std::wstring entry(data.data() + at);
    at += entry.size() + 1;
    entries.push_back(entry);
  }
  // The list ends with an empty string after the last deletion's empty target.
  while (!entries.empty() && entries.back().empty()) entries.pop_back();
  if (entries.size() % 2 != 0) entries.emplace_back();
  return entries;
}

void ClearPending() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  const rook::ScopedRegKey owned(key);
  ::RegDeleteValueA(key, "PendingFileRenameOperations");
}

class RestartOperationsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ClearPending();
    for (const char* name : {"before", "from", "after"}) ASSERT_TRUE(WriteTextFile(Path(name), name));
  }
  void TearDown() override { ClearPending(); }
  std::string Path(const char* name) const { return m_temp.Path() + name; }

  TempDir m_temp;
};

}  // namespace

// The list belongs to the whole system: taking our rename back leaves everything else as it was, in order.
TEST_F(RestartOperationsTest, TakingARenameBackLeavesWhatOthersAskedFor) {
  ASSERT_TRUE(::MoveFileExA(Path("before").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(RenameAtRestart(Path("from"), Path("to")));
  ASSERT_TRUE(::MoveFileExA(Path("after").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  const std::vector<std::wstring> asked = Pending();
  ASSERT_EQ(6u, asked.size());
  EXPECT_TRUE(IsRenamedAtRestart(Path("from")));
  EXPECT_FALSE(IsRenamedAtRestart(Path("before")));  // a deletion is no rename

  CancelRenameAtRestart(Path("from"));
  EXPECT_FALSE(IsRenamedAtRestart(Path("from")));
  const std::vector<std::wstring> left = Pending();
  ASSERT_EQ(4u, left.size());
  EXPECT_EQ(asked[0], left[0]);
  EXPECT_EQ(L"", left[1]);
  EXPECT_EQ(asked[4], left[2]);
  EXPECT_EQ(L"", left[3]);
}

TEST_F(RestartOperationsTest, TakingBackTheOnlyRenameEmptiesTheList) {
  ASSERT_TRUE(RenameAtRestart(Path("from"), Path("to")));
  ASSERT_EQ(2u, Pending().size());
  CancelRenameAtRestart(Path("from"));
  EXPECT_TRUE(Pending().empty());
  CancelRenameAtRestart(Path("from"));  // nothing left to take back
  EXPECT_TRUE(Pending().empty());
}
