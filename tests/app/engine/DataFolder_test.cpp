#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <map>

#include "engine/DataFolder.h"
#include "engine/DataFolderAcl.h"
#include "support/TestUtil.h"

using namespace orvotest;

namespace {

std::string AppDataFolder() {
  char base[MAX_PATH] = {};
  ::SHGetSpecialFolderPathA(nullptr, base, CSIDL_COMMON_APPDATA, FALSE);
  return std::string(base) + "\\";
}

std::string SidText(PSID sid) {
  char* text = nullptr;
  if (!::ConvertSidToStringSidA(sid, &text)) return {};
  std::string s = text;
  ::LocalFree(text);
  return s;
}

struct Dacl {
  bool read = false;
  bool isProtected = false;
  // SID text -> (mask, flags) of its allowing entry.
  std::map<std::string, std::pair<DWORD, BYTE>> allowed;
  int entries = 0;
};

void ReadEntries(PACL acl, Dacl& result) {
  for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!::GetAce(acl, i, reinterpret_cast<void**>(&header))) continue;
    ++result.entries;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    result.allowed[SidText(&ace->SidStart)] = {ace->Mask, header->AceFlags};
  }
}

Dacl ReadDacl(const std::string& path) {
  Dacl result;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr,
                              &sd) != ERROR_SUCCESS) {
    return result;
  }
  result.read = acl != nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(sd, &control, &revision);
  result.isProtected = (control & SE_DACL_PROTECTED) != 0;
  ReadEntries(acl, result);
  ::LocalFree(sd);
  return result;
}

// Administrators, SYSTEM, Users, Everyone.
const char kAdmins[] = "S-1-5-32-544";
const char kSystem[] = "S-1-5-18";
const char kUsers[] = "S-1-5-32-545";
const char kEveryone[] = "S-1-1-0";

void ExpectDataFolderEntries(const Dacl& dacl, const std::string& path) {
  EXPECT_EQ(3, dacl.entries) << path;
  const BYTE inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  const std::pair<std::string, DWORD> expected[] = {
      {kAdmins, FILE_ALL_ACCESS}, {kSystem, FILE_ALL_ACCESS}, {kUsers, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}};
  for (const auto& e : expected) {
    const auto it = dacl.allowed.find(e.first);
    ASSERT_NE(dacl.allowed.end(), it) << path << " " << e.first;
    EXPECT_EQ(e.second, it->second.first) << path << " " << e.first;
    EXPECT_EQ(inherit, it->second.second & inherit) << path << " " << e.first;
  }
}

void ExpectDataFolderDacl(const std::string& path) {
  const Dacl dacl = ReadDacl(path);
  ASSERT_TRUE(dacl.read) << path;
  EXPECT_TRUE(dacl.isProtected) << path;
  ExpectDataFolderEntries(dacl, path);
}

// A folder anyone may change, as a user could have left it before the suite came.
void MakeOpenFolder(const std::string& path) {
  ::CreateDirectoryA(path.c_str(), nullptr);
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  ::CreateWellKnownSid(WinWorldSid, nullptr, sid, &size);
  BYTE buffer[256];
  PACL acl = reinterpret_cast<PACL>(buffer);
  ::InitializeAcl(acl, sizeof buffer, ACL_REVISION);
  ::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS, sid);
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            ::SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    acl, nullptr));
}

// Whether the file system keeps a DACL as set (Wine derives it from the Unix mode bits instead).
bool FileSystemKeepsDacls() {
  TempDir temp;
  std::vector<BYTE> acl;
  if (!BuildDataFolderAcl(acl)) return false;
  const std::string folder = temp.Path() + "probe";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  ::SetNamedSecurityInfoA(const_cast<char*>(folder.c_str()), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                          reinterpret_cast<PACL>(acl.data()), nullptr);
  return ReadDacl(folder).allowed.count(kUsers) == 1;
}

class DataFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!FileSystemKeepsDacls()) GTEST_SKIP() << "this file system does not keep DACLs as set";
    RemoveTree(AppDataFolder() + "VINTRAL");
  }
  void TearDown() override { RemoveTree(AppDataFolder() + "VINTRAL"); }
};

}  // namespace

TEST(DataFolderAcl, AllowsChangesToAdministratorsAndSystemOnly) {
  std::vector<BYTE> acl;
  ASSERT_TRUE(BuildDataFolderAcl(acl));
  Dacl dacl;
  ReadEntries(reinterpret_cast<PACL>(acl.data()), dacl);
  ExpectDataFolderEntries(dacl, "built");
}

TEST(DataFolder, IsTheVendorFolderUnderTheCommonApplicationData) {
  const std::string folder = GetCommonDataFolder();
  EXPECT_EQ(AppDataFolder() + "VINTRAL\\Orvo Suite III\\", folder);
  EXPECT_TRUE(FolderExists(folder));
  EXPECT_EQ(folder, GetCommonDataFolder());
  RemoveTree(AppDataFolder() + "VINTRAL");
}

TEST_F(DataFolderTest, IsCreatedWithEveryLevelOnlyAdministratorsMayChange) {
  const std::string folder = GetCommonDataFolder();
  EXPECT_EQ(AppDataFolder() + "VINTRAL\\Orvo Suite III\\", folder);
  ASSERT_TRUE(FolderExists(folder));
  ExpectDataFolderDacl(AppDataFolder() + "VINTRAL");
  ExpectDataFolderDacl(folder);
  EXPECT_EQ(folder, GetCommonDataFolder());
}

TEST_F(DataFolderTest, AnOpenFolderLeftBeforeIsRepairedWithWhatIsInside) {
  const std::string vendor = AppDataFolder() + "VINTRAL\\";
  MakeOpenFolder(vendor);
  MakeOpenFolder(vendor + "Orvo Suite III");
  WriteTextFile(vendor + "Orvo Suite III\\Setup.exe", "planted");
  MakeOpenFolder(vendor + "Other Product");
  ASSERT_TRUE(ReadDacl(vendor + "Orvo Suite III").allowed.count(kEveryone));

  const std::string folder = GetCommonDataFolder();
  ExpectDataFolderDacl(vendor);
  ExpectDataFolderDacl(folder);
  const Dacl file = ReadDacl(folder + "Setup.exe");
  ASSERT_TRUE(file.read);
  EXPECT_EQ(0u, file.allowed.count(kEveryone));
  EXPECT_EQ(1u, file.allowed.count(kUsers));
  // Another product's folder of the maker is not ours to change.
  EXPECT_EQ(1u, ReadDacl(vendor + "Other Product").allowed.count(kEveryone));
}
