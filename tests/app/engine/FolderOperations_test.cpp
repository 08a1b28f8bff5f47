#include <gtest/gtest.h>

#include "engine/FolderOperations.h"
#include "support/TestUtil.h"

using namespace orvotest;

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
  EXPECT_EQ("kept", ReadTextFile(target + "install.log"));
  EXPECT_EQ("new setup", ReadTextFile(source + "Setup.exe"));
}

TEST(Folders, CopyFolderContentsCreatesTheTargetAndRejectsOverlongPaths) {
  TempDir temp;
  const std::string source = temp.Path() + "src\\";
  MakeFolders(source);
  WriteTextFile(source + "a.txt", "a");
  EXPECT_TRUE(CopyFolderContents(source, temp.Path() + "new"));
  EXPECT_EQ("a", ReadTextFile(temp.Path() + "new\\a.txt"));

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
  const std::string cases[] = {"", temp.Path() + "missing\\", temp.Path() + "file.txt", "C:\\", "C:\\\\"};
  for (const auto& path : cases) EXPECT_FALSE(DeleteFolder(path)) << path;
  ::SetCurrentDirectoryA(cwd);
  EXPECT_TRUE(FileExists(temp.Path() + "file.txt"));
  EXPECT_TRUE(FolderExists("C:\\windows"));
}
