#include "system/PathRoot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathRoot, FullPathsAndTheirRoots) {
  const struct {
    const wchar_t* path;
    bool full;
    const wchar_t* root;
    bool isRoot;
  } rows[] = {
      {L"C:\\Program Files\\VINTRAL\\", true, L"C:\\", false},
      {L"d:/Tools", true, L"d:\\", false},
      {L"C:\\", true, L"C:\\", true},
      {L"\\\\server\\share\\Orvo\\", true, L"\\\\server\\share\\", false},
      {L"\\\\server\\share\\", true, L"\\\\server\\share\\", true},
      {L"\\\\server\\share", true, L"\\\\server\\share\\", true},
      {L"\\\\?\\C:\\Orvo", true, L"\\\\?\\C:\\", false},
      // A share without its share name, or with an empty server, has no root to judge by.
      {L"\\\\server\\", true, L"", false},
      {L"\\\\server", true, L"", false},
      {L"\\\\\\share\\x", true, L"", false},
      // Each of these depends on the current folder or drive.
      {L"C:", false, L"", false},
      {L"C:Orvo", false, L"", false},
      {L"\\Orvo", false, L"", false},
      {L"Orvo\\Setup.exe", false, L"", false},
      {L"1:\\x", false, L"", false},
      {L"", false, L"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "path: " << row.path);
    const std::wstring path = row.path;
    EXPECT_EQ(row.full, rook::IsFullPath(path));
    EXPECT_EQ(std::wstring(row.root), rook::PathRoot(path));
    EXPECT_EQ(row.isRoot, rook::IsPathRoot(path));
  }
  // The narrow form agrees.
  EXPECT_EQ(std::string("\\\\server\\share\\"), rook::PathRoot(std::string("\\\\server\\share\\Orvo")));
  EXPECT_EQ(std::string("C:\\"), rook::PathRoot(std::string("C:\\Orvo")));
}

}  // namespace
