// The files a command line names (the run log, the saved selection): opened only as a plain file of one
// name, never through a link, in folders made with rules only administrators may change.
#include "system/ProtectedFile.h"

#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>

#include <map>
#include <string>

#include "support/TestUtil.h"

using namespace orvotest;

namespace {

bool WriteThrough(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

// SID text -> mask of the allowing entries of path's DACL; protectedDacl: inheritance is cut.
std::map<std::string, DWORD> AllowedBy(const std::string& path, bool& protectedDacl) {
  std::map<std::string, DWORD> allowed;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr,
                              &sd) != ERROR_SUCCESS) {
    return allowed;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(sd, &control, &revision);
  protectedDacl = (control & SE_DACL_PROTECTED) != 0;
  for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!::GetAce(acl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    char* text = nullptr;
    if (!::ConvertSidToStringSidA(&ace->SidStart, &text)) continue;
    allowed[text] |= ace->Mask;
    ::LocalFree(text);
  }
  ::LocalFree(sd);
  return allowed;
}

// Missing folders are made, a plain file is emptied before it is written, the next open empties it again.
TEST(ProtectedFile, MakesMissingFoldersAndEmptiesAPlainFile) {
  TempDir temp;
  const std::string path = temp.Path() + "Logs\\deeper\\run.log";
  {
    const rook::ScopedHandle file = rook::CreatePlainFile(Widen(path));
    ASSERT_TRUE(file) << ::GetLastError();
    EXPECT_TRUE(rook::IsPlainFile(file.Get()));
    EXPECT_TRUE(WriteThrough(file.Get(), "a long first text"));
  }
  EXPECT_EQ("a long first text", ReadTextFile(path));
  {
    const rook::ScopedHandle file = rook::CreatePlainFile(Widen(path));
    ASSERT_TRUE(file) << ::GetLastError();
    EXPECT_TRUE(WriteThrough(file.Get(), "short"));
  }
  EXPECT_EQ("short", ReadTextFile(path));
  // A level of the way that is a file: nothing can be made below it.
  EXPECT_FALSE(rook::CreatePlainFile(Widen(path + "\\below\\x.log")));
}

// A second name of someone else's file, or a folder, at the name: refused, and what was there is unchanged.
TEST(ProtectedFile, AFileWithASecondNameOrAFolderAtTheNameIsRefusedAndLeftAsItWas) {
  TempDir temp;
  const std::string victim = temp.Path() + "victim.txt";
  ASSERT_TRUE(WriteTextFile(victim, "administrators' own"));
  const std::string linked = temp.Path() + "linked.log";
  if (!::CreateHardLinkA(linked.c_str(), victim.c_str(), nullptr)) {
    GTEST_SKIP() << "this file system makes no hard links (" << ::GetLastError() << ")";
  }
  const std::string folder = temp.Path() + "folder.log";
  MakeFolders(folder + "\\");
  for (const std::string& path : {linked, folder}) {
    ::SetLastError(0);
    EXPECT_FALSE(rook::CreatePlainFile(Widen(path))) << path;
    EXPECT_NE(0u, ::GetLastError()) << path;
  }
  EXPECT_EQ("administrators' own", ReadTextFile(victim));
  EXPECT_TRUE(FolderExists(folder));
}

// A link at the name (here a dangling one, whose open would make the file it names) is met as the link.
TEST(ProtectedFile, ALinkAtTheNameIsNeverFollowed) {
  TempDir temp;
  const std::wstring target = temp.PathW() + L"elsewhere.txt";
  const std::wstring planted = temp.PathW() + L"run.log";
  if (!::CreateSymbolicLinkW(planted.c_str(), target.c_str(), 0) ||
      ::GetFileAttributesW(planted.c_str()) == INVALID_FILE_ATTRIBUTES ||
      !(::GetFileAttributesW(planted.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)) {
    GTEST_SKIP() << "this system makes no file symbolic links (Wine): the link case runs on Windows only";
  }
  EXPECT_FALSE(rook::CreatePlainFile(planted));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), ::GetLastError());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(target.c_str())) << "made through the link";
  ::DeleteFileW(planted.c_str());
}

// The folders made for the file, and a new file, get rules only administrators may change (Users read and
// run), cut from what the folder above would hand down; a folder that was there keeps its own.
TEST(ProtectedFile, WhatIsMadeOnlyAdministratorsMayChange) {
  TempDir temp;
  const std::string kept = temp.Path() + "kept";
  MakeFolders(kept + "\\");
  bool keptProtected = false;
  const std::map<std::string, DWORD> keptBefore = AllowedBy(kept, keptProtected);
  const std::string made = kept + "\\made";
  const std::string path = made + "\\inner\\run.log";
  ASSERT_TRUE(rook::CreatePlainFile(Widen(path)));
  bool isProtected = false;
  const std::map<std::string, DWORD> allowed = AllowedBy(made, isProtected);
  // Wine derives the rules from the Unix mode bits and keeps none as set.
  if (!isProtected || allowed.count("S-1-5-32-545") == 0) {
    GTEST_SKIP() << "this file system does not keep DACLs as set (Wine keeps only mode bits)";
  }
  const DWORD changes = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD |
                        DELETE | WRITE_DAC | WRITE_OWNER;
  for (const std::string& level : {made, made + "\\inner", path}) {
    bool levelProtected = false;
    const std::map<std::string, DWORD> rules = AllowedBy(level, levelProtected);
    for (const auto& rule : rules) {
      const bool admin = rule.first == "S-1-5-32-544" || rule.first == "S-1-5-18";
      EXPECT_TRUE(admin || (rule.second & changes) == 0) << level << " lets " << rule.first << " change it";
    }
    ASSERT_EQ(1u, rules.count("S-1-5-32-545")) << level;
    EXPECT_NE(0u, rules.at("S-1-5-32-545") & FILE_READ_DATA) << level;
  }
  bool keptAfterProtected = false;
  EXPECT_EQ(keptBefore, AllowedBy(kept, keptAfterProtected));
  EXPECT_EQ(keptProtected, keptAfterProtected);
}

}  // namespace
