/*
 * Runs both checks over the same paths, most of them in a real temporary folder: a file answers
 * only to FileExists, a folder only to FolderExists, with or without its closing backslash, and a
 * missing or empty path to neither.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TestUtil.h"
#include "system/FileExists.h"

namespace {

TEST(FileExists, TellsFilesFoldersAndNothingApart) {
  orvotest::TempDir temp;
  ASSERT_TRUE(orvotest::WriteTextFile(temp.Path() + "file.txt", "x"));
  orvotest::MakeFolders(temp.Path() + "folder\\");
  struct Case {
    std::string path;
    bool file;
    bool folder;
  } const cases[] = {
      {temp.Path() + "file.txt", true, false},           {temp.Path() + "folder", false, true},
      {temp.Path() + "folder\\", false, true},           {temp.Path() + "missing", false, false},
      {temp.Path() + "missing\\file.txt", false, false}, {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.file, rook::FileExists(c.path)) << c.path;
    EXPECT_EQ(c.folder, rook::FolderExists(c.path)) << c.path;
  }
}

}  // namespace
