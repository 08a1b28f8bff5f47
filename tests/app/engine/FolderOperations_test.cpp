#include <gtest/gtest.h>
#include <aclapi.h>

#include "engine/FolderOperations.h"
#include "support/FolderLink.h"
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
  ::SetFileAttributesA((folder + "Setup.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(DeleteFolder(temp.Path(), folder));
  EXPECT_FALSE(FolderExists(folder));
  EXPECT_TRUE(FolderExists(temp.Path()));
}

TEST(Folders, DeleteFolderRefusesWhatIsNotOneOfOurFolders) {
  TempDir temp;
  const std::string base = temp.Path() + "base\\";
  MakeFolders(base + "ours\\");
  MakeFolders(temp.Path() + "other\\");
  WriteTextFile(base + "file.txt", "x");
  WriteTextFile(base + "ours\\kept.txt", "x");
  WriteTextFile(temp.Path() + "other\\kept.txt", "x");
  // With the current folder inside the base, a relative path or a drive root cut to "C:" would name it.
  char cwd[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, cwd);
  ::SetCurrentDirectoryA(base.c_str());
  const struct {
    std::string base;
    std::string folder;
  } cases[] = {
      {base, ""},                          // nothing named
      {base, base + "missing\\"},          // not there
      {base, base + "file.txt"},           // not a folder
      {base, "ours\\"},                    // relative
      {base, "ours"},                      // relative, no backslash
      {"", "ours\\"},                      // the base lookup failed: relative
      {"", base + "ours\\"},               // the base lookup failed: absolute
      {"base\\", base + "ours\\"},         // a relative base
      {base, temp.Path() + "other\\"},     // outside the base
      {base, base + "..\\other\\"},        // leaves the base on the way
      {base + "ours\\", base + "ours\\"},  // the base itself
      {base, base},                        // the base itself
      {"C:\\", "C:\\"},                    // a drive root
      {"C:\\", "C:\\\\"},                  // a drive root
  };
  for (const auto& c : cases) EXPECT_FALSE(DeleteFolder(c.base, c.folder)) << "[" << c.base << "] " << c.folder;
  ::SetCurrentDirectoryA(cwd);
  EXPECT_TRUE(FileExists(base + "file.txt"));
  EXPECT_TRUE(FileExists(base + "ours\\kept.txt"));
  EXPECT_TRUE(FileExists(temp.Path() + "other\\kept.txt"));
  EXPECT_TRUE(FolderExists("C:\\windows"));
}

// A link inside goes as a link: what it leads to stays. A folder that is a link, or lies below one below
// the base, is refused.
TEST(Folders, DeleteFolderNeverFollowsALink) {
  TempDir temp;
  const std::string base = temp.Path() + "base\\";
  const std::string outside = temp.Path() + "outside\\";
  MakeFolders(base + "ours\\");
  MakeFolders(outside);
  WriteTextFile(outside + "kept.txt", "x");
  if (!MakeFolderLink(base + "ours\\link", outside)) {
    GTEST_SKIP() << "this file system cannot make a folder link (Wine has no junctions)";
  }
  ASSERT_TRUE(MakeFolderLink(base + "linked", outside));
  EXPECT_FALSE(DeleteFolder(base, base + "linked\\"));
  EXPECT_FALSE(DeleteFolder(base, base + "linked"));
  ASSERT_TRUE(MakeFolderLink(temp.Path() + "via", base));
  EXPECT_FALSE(DeleteFolder(temp.Path(), temp.Path() + "via\\ours\\"));
  EXPECT_TRUE(FolderExists(base + "ours\\link"));

  EXPECT_TRUE(DeleteFolder(base, base + "ours\\"));
  EXPECT_FALSE(FolderExists(base + "ours"));
  EXPECT_TRUE(FileExists(outside + "kept.txt"));
  ::RemoveDirectoryA((base + "linked").c_str());
  ::RemoveDirectoryA((temp.Path() + "via").c_str());
}

namespace {

// A chain of depth folders "d" below folder, each holding a file.
void MakeDeepTree(const std::string& folder, int depth) {
  std::string level = folder;
  for (int i = 0; i < depth; ++i) {
    level += "d\\";
    ASSERT_TRUE(::CreateDirectoryA(level.c_str(), nullptr)) << i;
    ASSERT_TRUE(WriteTextFile(level + "f.txt", "x"));
  }
}

}  // namespace

// The walks hold one handle per level and go at most 64 levels below their folder: a deeper tree (which no
// package has) fails them instead of being walked without end. Both are walked without recursion.
TEST(Folders, TheWalksGoAtMost64LevelsDown) {
  TempDir temp;
  const std::string top = temp.Path() + "t\\";
  MakeFolders(top);
  MakeDeepTree(top, 64);
  std::string deepest = top;
  for (int i = 0; i < 64; ++i) deepest += "d\\";
  for (const int depth : {64, 65}) {
    if (depth == 65) MakeDeepTree(deepest, 1);
    const bool walked = depth <= 64;
    int entries = 0;
    EXPECT_EQ(walked, VisitTree(top, [&entries](HANDLE) { return ++entries > 0; })) << depth;
    int files = 0;
    EXPECT_EQ(walked, VisitFiles(Widen(top), [&files](const std::wstring&) { return ++files > 0; })) << depth;
    if (walked) {
      EXPECT_EQ(1 + 2 * depth, entries);
      EXPECT_EQ(depth, files);
    }
  }
  // Deletion goes as deep and no further: what lies deeper stays, and so does the folder.
  EXPECT_FALSE(DeleteFolder(temp.Path(), top));
  EXPECT_TRUE(FolderExists(top));
  RemoveTree(top);
  MakeFolders(top);
  MakeDeepTree(top, 64);
  EXPECT_TRUE(DeleteFolder(temp.Path(), top));
  EXPECT_FALSE(FolderExists(top));
}

// A folder inside that cannot be listed (its rules refuse the listing, even to an administrator) is not
// taken for an empty one: the walks fail.
TEST(Folders, AFolderThatCannotBeListedFailsTheWalks) {
  TempDir temp;
  const std::string top = temp.Path() + "t\\";
  const std::string hidden = top + "hidden";
  MakeFolders(hidden + "\\");
  WriteTextFile(hidden + "\\version.dll", "planted");
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  ASSERT_TRUE(::CreateWellKnownSid(WinWorldSid, nullptr, sid, &size));
  BYTE buffer[256];
  PACL acl = reinterpret_cast<PACL>(buffer);
  ASSERT_TRUE(::InitializeAcl(acl, sizeof buffer, ACL_REVISION));
  ASSERT_TRUE(::AddAccessDeniedAce(acl, ACL_REVISION, FILE_LIST_DIRECTORY, sid));
  ASSERT_TRUE(::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS & ~FILE_LIST_DIRECTORY, sid));
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            ::SetNamedSecurityInfoA(const_cast<char*>(hidden.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    acl, nullptr));
  const HANDLE probe = ::CreateFileA(hidden.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool kept = probe == INVALID_HANDLE_VALUE;
  if (!kept) ::CloseHandle(probe);
  if (kept) {
    EXPECT_FALSE(VisitTree(top, [](HANDLE) { return true; }));
    EXPECT_FALSE(VisitFiles(Widen(top), [](const std::wstring&) { return true; }));
  }
  ::SetNamedSecurityInfoA(const_cast<char*>(hidden.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, nullptr, nullptr);
  if (!kept) GTEST_SKIP() << "this file system keeps no rule that refuses a listing (Wine keeps only mode bits)";
}

// A held folder cannot be renamed, moved or deleted by anyone else (who could otherwise swap it for a link
// while we work below it); the holder renames it through its own handle.
TEST(Folders, AHeldFolderMovesOnlyThroughItsHolder) {
  TempDir temp;
  const std::string folder = temp.Path() + "Orvo Suite III.new";
  MakeFolders(folder + "\\");
  WriteTextFile(folder + "\\Setup.exe", "copy");
  HeldFolder held(folder);
  ASSERT_TRUE(held.Held());
  EXPECT_FALSE(::MoveFileExA(folder.c_str(), (temp.Path() + "elsewhere").c_str(), 0));
  EXPECT_FALSE(::RemoveDirectoryA(folder.c_str()));
  EXPECT_TRUE(FolderExists(folder));

  const std::string target = temp.Path() + "Orvo Suite III";
  MakeFolders(target + "\\");
  EXPECT_FALSE(held.RenameTo(target)) << "a name that is taken is not replaced";
  ::RemoveDirectoryA(target.c_str());
  EXPECT_TRUE(held.RenameTo(target));
  EXPECT_EQ("copy", ReadTextFile(target + "\\Setup.exe"));
  EXPECT_FALSE(FolderExists(folder));
  held.Release();
  EXPECT_TRUE(::MoveFileExA(target.c_str(), folder.c_str(), 0)) << "let go, it is an ordinary folder again";

  // A link or a file is never held.
  WriteTextFile(temp.Path() + "file", "x");
  EXPECT_FALSE(HeldFolder(temp.Path() + "file").Held());
  EXPECT_FALSE(HeldFolder(temp.Path() + "missing").Held());
}
