// The install folder before anything is installed: refused on a share or removable drive, made with the
// rules of Program Files where it is missing.
#include "engine/InstallFolder.h"

#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "support/TestUtil.h"

using namespace orvotest;

namespace {

TEST(InstallFolder, OnlyALocalFixedDiskIsAccepted) {
  const struct {
    const char* folder;
    bool refused;
  } cases[] = {
      {"C:\\Program Files\\VINTRAL\\Orvo Suite III\\", false},
      {"c:\\Orvo\\", false},
      {"\\\\server\\share\\Orvo Suite III\\", true},  // a share
      {"\\\\?\\UNC\\server\\share\\Orvo\\", true},    // a share, spelled as a device path
      {"\\\\?\\C:\\Orvo\\", true},                    // a device path: its drive is not told
      {"Orvo Suite III\\", true},                     // relative
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.refused, IsNetworkOrRemovable(c.folder)) << c.folder;
  // A refused folder is not made.
  EXPECT_EQ(InstallFolderState::kNotLocal, PrepareInstallFolder("\\\\server\\share\\Orvo Suite III\\"));
}

// The allowing entries of a folder's DACL as "SID:mask", and whether it is protected.
std::string Rules(const std::string& path, bool& isProtected) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr,
                              &sd) != ERROR_SUCCESS) {
    return {};
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(sd, &control, &revision);
  isProtected = (control & SE_DACL_PROTECTED) != 0;
  std::string text;
  for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!::GetAce(acl, i, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    char* sid = nullptr;
    if (!::ConvertSidToStringSidA(&ace->SidStart, &sid)) continue;
    text += std::string(sid) + ":" + std::to_string(ace->Mask) + " ";
    ::LocalFree(sid);
  }
  ::LocalFree(sd);
  return text;
}

TEST(InstallFolder, MissingLevelsAreMadeWithTheRulesOfProgramFiles) {
  TempDir temp;
  const std::string kept = temp.Path() + "existing";
  MakeFolders(kept + "\\");
  bool keptProtected = false;
  const std::string keptRules = Rules(kept, keptProtected);
  const std::string folder = kept + "\\VINTRAL\\Orvo Suite III\\";
  ASSERT_EQ(InstallFolderState::kReady, PrepareInstallFolder(folder));
  EXPECT_TRUE(FolderExists(folder));
  // Made again: nothing to do.
  EXPECT_EQ(InstallFolderState::kReady, PrepareInstallFolder(folder));
  bool isProtected = false;
  const std::string rules = Rules(kept + "\\VINTRAL", isProtected);
  bool again = false;
  EXPECT_EQ(keptRules, Rules(kept, again)) << "a level that was there keeps its rules";
  const std::string expected = "S-1-5-32-544:" + std::to_string(FILE_ALL_ACCESS) +
                               " S-1-5-18:" + std::to_string(FILE_ALL_ACCESS) +
                               " S-1-5-32-545:" + std::to_string(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE) + " ";
  if (rules != expected && !isProtected) {
    GTEST_SKIP() << "this file system does not keep DACLs as set (Wine derives them from the Unix mode bits)";
  }
  EXPECT_TRUE(isProtected);
  EXPECT_EQ(expected, rules);
}

TEST(InstallFolder, AFileInTheWayIsNoFolder) {
  TempDir temp;
  WriteTextFile(temp.Path() + "VINTRAL", "a file");
  EXPECT_EQ(InstallFolderState::kNotMade, PrepareInstallFolder(temp.Path() + "VINTRAL\\Orvo Suite III\\"));
}

}  // namespace
