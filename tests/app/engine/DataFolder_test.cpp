#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <map>

#include "engine/DataFolder.h"
#include "engine/DataFolderAcl.h"
#include "support/FolderLink.h"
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
  // The two masks share their standard rights by definition.
  // NOLINTNEXTLINE(misc-redundant-expression)
  const DWORD readExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
  const std::pair<std::string, DWORD> expected[] = {
      {kAdmins, FILE_ALL_ACCESS}, {kSystem, FILE_ALL_ACCESS}, {kUsers, readExecute}};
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
  void TearDown() override {
    RemoveTree(AppDataFolder() + "VINTRAL");
    RemoveTree(AppDataFolder() + "VINTRAL.moved1");
  }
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
  RemoveTree(AppDataFolder() + "VINTRAL");
  const std::string folder = GetCommonDataFolder();
  EXPECT_EQ(AppDataFolder() + "VINTRAL\\Orvo Suite III\\", folder);
  EXPECT_EQ(AppDataFolder(), GetCommonAppDataBase());
  EXPECT_TRUE(FolderExists(folder));
  // The folders made here are ours the next time: what is inside stays, nothing is moved aside.
  WriteTextFile(folder + "lock", "");
  EXPECT_EQ(folder, GetCommonDataFolder());
  EXPECT_TRUE(FileExists(folder + "lock"));
  EXPECT_FALSE(FolderExists(AppDataFolder() + "VINTRAL.moved1"));
  EXPECT_FALSE(FolderExists(folder.substr(0, folder.size() - 1) + ".moved1"));
  RemoveTree(AppDataFolder() + "VINTRAL");
}

// The path alone (for naming a file in the folder) makes both levels ready as the whole check does: made
// when missing, and a level that is no folder moved aside.
TEST(DataFolder, ThePathAloneMakesBothLevelsReadyAsTheWholeCheckDoes) {
  const std::string vendor = AppDataFolder() + "VINTRAL";
  const std::string expected = AppDataFolder() + "VINTRAL\\Orvo Suite III\\";
  const struct {
    const char* name;
    std::string (*get)();
  } getters[] = {{"whole", &GetCommonDataFolder}, {"path", &GetCommonDataFolderPath}};
  for (const auto& getter : getters) {
    SCOPED_TRACE(getter.name);
    RemoveTree(vendor);
    EXPECT_EQ(expected, getter.get());
    EXPECT_TRUE(FolderExists(expected));
    RemoveTree(vendor);
    MakeFolders(vendor + "\\");
    ASSERT_TRUE(WriteTextFile(vendor + "\\Orvo Suite III", "not a folder"));
    EXPECT_EQ(expected, getter.get());
    EXPECT_TRUE(FolderExists(expected));
    EXPECT_EQ("not a folder", ReadTextFile(vendor + "\\Orvo Suite III.moved1"));
  }
  RemoveTree(vendor);
}

// A link at either level is moved aside as a link and a folder made in its place: nothing is created in,
// copied into or changed on what it leads to.
TEST(DataFolder, ALinkAtEitherLevelIsMovedAsideNeverFollowed) {
  const std::string vendor = AppDataFolder() + "VINTRAL";
  const std::string levels[] = {vendor, vendor + "\\Orvo Suite III"};
  for (const std::string& level : levels) {
    RemoveTree(vendor);
    TempDir temp;
    const std::string outside = temp.Path() + "outside";
    MakeFolders(outside + "\\");
    WriteTextFile(outside + "\\kept.txt", "x");
    if (level != vendor) MakeFolders(vendor + "\\");
    if (!MakeFolderLink(level, outside)) {
      GTEST_SKIP() << "this file system cannot make a folder link (Wine has no junctions)";
    }
    const std::string folder = GetCommonDataFolder();
    EXPECT_EQ(AppDataFolder() + "VINTRAL\\Orvo Suite III\\", folder) << level;
    EXPECT_TRUE(FolderExists(folder)) << level;
    EXPECT_FALSE(IsLink(level)) << level;
    EXPECT_TRUE(IsLink(level + ".moved1")) << level;
    WriteTextFile(folder + "lock", "");
    EXPECT_FALSE(FolderExists(outside + "\\Orvo Suite III")) << level;
    EXPECT_FALSE(FileExists(outside + "\\lock")) << level;
    EXPECT_TRUE(FileExists(outside + "\\kept.txt")) << level;
    // The link goes as a link before anything below the vendor folder is removed.
    ::RemoveDirectoryA((level + ".moved1").c_str());
  }
  RemoveTree(vendor);
}

TEST_F(DataFolderTest, IsCreatedWithEveryLevelOnlyAdministratorsMayChange) {
  const std::string folder = GetCommonDataFolder();
  EXPECT_EQ(AppDataFolder() + "VINTRAL\\Orvo Suite III\\", folder);
  ASSERT_TRUE(FolderExists(folder));
  ExpectDataFolderDacl(AppDataFolder() + "VINTRAL");
  ExpectDataFolderDacl(folder);
  EXPECT_EQ(folder, GetCommonDataFolder());
}

// An existing vendor folder may hold other products': its rules are not ours to change. The suite's own
// folder, open to everyone, is moved aside whole and made anew.
TEST_F(DataFolderTest, AnOpenFolderLeftBeforeIsReplacedTheVendorFolderKeptAsItIs) {
  const std::string vendor = AppDataFolder() + "VINTRAL\\";
  MakeOpenFolder(vendor);
  MakeOpenFolder(vendor + "Orvo Suite III");
  WriteTextFile(vendor + "Orvo Suite III\\Setup.exe", "planted");
  MakeOpenFolder(vendor + "Other Product");
  ASSERT_TRUE(ReadDacl(vendor + "Orvo Suite III").allowed.count(kEveryone));

  const std::string folder = GetCommonDataFolder();
  ExpectDataFolderDacl(folder);
  EXPECT_EQ(1u, ReadDacl(vendor).allowed.count(kEveryone));
  EXPECT_FALSE(ReadDacl(vendor).isProtected && ReadDacl(vendor).allowed.count(kUsers) == 1);
  EXPECT_EQ(1u, ReadDacl(vendor + "Other Product").allowed.count(kEveryone));
  EXPECT_FALSE(FileExists(folder + "Setup.exe"));
  EXPECT_EQ("planted", ReadTextFile(vendor + "Orvo Suite III.moved1\\Setup.exe"));
}

// A suite folder whose own rules are ours counts as ours only when nothing below it is open either: a
// folder deep inside that users may write to (where the uninstaller runs a driver installer from) makes
// the whole folder move aside, kept with what it holds.
TEST_F(DataFolderTest, AFolderOpenDeepInsideIsMovedAsideWhole) {
  const std::string folder = GetCommonDataFolder();
  ASSERT_FALSE(folder.empty());
  MakeFolders(folder + "DrvResource\\");
  MakeOpenFolder(folder + "DrvResource\\VNIO2");
  WriteTextFile(folder + "DrvResource\\VNIO2\\version.dll", "planted");
  WriteTextFile(folder + "Setup.exe", "copy");

  EXPECT_EQ(folder, GetCommonDataFolder());
  EXPECT_FALSE(FolderExists(folder + "DrvResource"));
  ExpectDataFolderDacl(folder);
  const std::string aside = folder.substr(0, folder.size() - 1) + ".moved1\\";
  EXPECT_EQ("planted", ReadTextFile(aside + "DrvResource\\VNIO2\\version.dll"));
  EXPECT_EQ("copy", ReadTextFile(aside + "Setup.exe"));
  // Made anew, it stays ours.
  EXPECT_EQ(folder, GetCommonDataFolder());
  EXPECT_FALSE(FolderExists(folder.substr(0, folder.size() - 1) + ".moved2"));
  RemoveTree(aside);
}

// An account is no trusted owner, not even this elevated administrator's own: under UAC the same account
// runs unelevated in the same session, where anything it starts could change what the account owns. A
// folder or a file inside owned by it moves the whole folder aside.
TEST_F(DataFolderTest, AnEntryOwnedByAnAdministratorsAccountMovesTheFolderAside) {
  HANDLE token = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  BYTE user[256] = {};
  DWORD size = 0;
  ASSERT_TRUE(::GetTokenInformation(token, TokenUser, user, sizeof user, &size));
  ::CloseHandle(token);
  const std::string userSid = SidText(reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
  for (const char* owned : {"", "Setup.exe"}) {
    RemoveTree(AppDataFolder() + "VINTRAL");
    const std::string folder = GetCommonDataFolder();
    ASSERT_FALSE(folder.empty());
    WriteTextFile(folder + "Setup.exe", "copy");
    if (!SetOwner(folder + owned, userSid)) GTEST_SKIP() << "this file system keeps no owner as set";
    const std::string aside = folder.substr(0, folder.size() - 1) + ".moved1\\";
    EXPECT_EQ(folder, GetCommonDataFolder()) << owned;
    EXPECT_FALSE(FileExists(folder + "Setup.exe")) << owned;
    EXPECT_EQ("copy", ReadTextFile(aside + "Setup.exe")) << owned;
    RemoveTree(aside);
  }
}

// The same where the file system keeps only what a rule for everyone says (Wine keeps it in the mode
// bits): a folder deep inside that everyone may write to makes the whole folder move aside.
TEST(DataFolder, AFolderEveryoneMayWriteToInsideMakesTheFolderMoveAside) {
  const std::string vendor = AppDataFolder() + "VINTRAL";
  RemoveTree(vendor);
  const std::string folder = GetCommonDataFolder();
  ASSERT_FALSE(folder.empty());
  MakeFolders(folder + "DrvResource\\");
  MakeOpenFolder(folder + "DrvResource\\VNIO2");
  const auto everyone = ReadDacl(folder + "DrvResource\\VNIO2").allowed;
  if (everyone.count(kEveryone) == 0 || !(everyone.at(kEveryone).first & FILE_ADD_FILE)) {
    RemoveTree(vendor);
    GTEST_SKIP() << "this file system keeps no rule that lets everyone write";
  }
  WriteTextFile(folder + "DrvResource\\VNIO2\\version.dll", "planted");
  EXPECT_EQ(folder, GetCommonDataFolder());
  EXPECT_FALSE(FolderExists(folder + "DrvResource"));
  EXPECT_EQ("planted", ReadTextFile(folder.substr(0, folder.size() - 1) + ".moved1\\DrvResource\\VNIO2\\version.dll"));
  RemoveTree(vendor);
}

// A file below the suite folder that is a second name of another file (a hard link a user made while the
// folder was open to them) makes the folder someone else's: it is moved aside whole, and made anew.
TEST(DataFolder, AFileWithASecondNameInsideMakesTheFolderMoveAside) {
  const std::string vendor = AppDataFolder() + "VINTRAL";
  RemoveTree(vendor);
  const std::string folder = GetCommonDataFolder();
  ASSERT_FALSE(folder.empty());
  TempDir temp;
  WriteTextFile(temp.Path() + "elsewhere.txt", "someone's");
  MakeFolders(folder + "LangFiles\\");
  if (!::CreateHardLinkA((folder + "LangFiles\\English.ini").c_str(), (temp.Path() + "elsewhere.txt").c_str(),
                         nullptr)) {
    GTEST_SKIP() << "this file system makes no hard links (" << ::GetLastError() << ")";
  }
  EXPECT_EQ(folder, GetCommonDataFolder());
  EXPECT_FALSE(FolderExists(folder + "LangFiles"));
  const std::string aside = folder.substr(0, folder.size() - 1) + ".moved1\\";
  EXPECT_EQ("someone's", ReadTextFile(aside + "LangFiles\\English.ini"));
  EXPECT_EQ("someone's", ReadTextFile(temp.Path() + "elsewhere.txt"));
  RemoveTree(vendor);
}

// A tree deeper than any package (more than 64 levels below the data folder) is not walked to its end, so
// it is not taken for one of ours: the folder moves aside whole.
TEST(DataFolder, ATreeDeeperThan64LevelsInsideMakesTheFolderMoveAside) {
  const std::string vendor = AppDataFolder() + "VINTRAL";
  RemoveTree(vendor);
  const std::string folder = GetCommonDataFolder();
  ASSERT_FALSE(folder.empty());
  std::string level = folder;
  for (int i = 0; i < 64; ++i) {
    level += "d\\";
    ASSERT_TRUE(::CreateDirectoryA(level.c_str(), nullptr)) << i;
  }
  EXPECT_EQ(folder, GetCommonDataFolder());
  EXPECT_TRUE(FolderExists(level));
  ASSERT_TRUE(::CreateDirectoryA((level + "e").c_str(), nullptr));
  EXPECT_EQ(folder, GetCommonDataFolder());
  EXPECT_FALSE(FolderExists(folder + "d"));
  EXPECT_TRUE(FolderExists(folder.substr(0, folder.size() - 1) + ".moved1\\d"));
  RemoveTree(vendor);
}

// A level some user made (and so may change at will) is moved aside with what is in it, and made anew.
TEST_F(DataFolderTest, ALevelOwnedByAUserIsMovedAsideAndMadeAnew) {
  const std::string vendor = AppDataFolder() + "VINTRAL";
  const std::string levels[] = {vendor, vendor + "\\Orvo Suite III"};
  for (const std::string& level : levels) {
    RemoveTree(vendor);
    MakeFolders(vendor + "\\Orvo Suite III\\");
    WriteTextFile(level + "\\version.dll", "planted");
    if (!SetOwner(level, kUsers)) GTEST_SKIP() << "this file system keeps no owner as set";

    const std::string folder = GetCommonDataFolder();
    EXPECT_EQ(AppDataFolder() + "VINTRAL\\Orvo Suite III\\", folder) << level;
    EXPECT_NE(kUsers, OwnerOf(level)) << level;
    EXPECT_FALSE(FileExists(level + "\\version.dll")) << level;
    EXPECT_EQ("planted", ReadTextFile(level + ".moved1\\version.dll")) << level;
    ExpectDataFolderDacl(folder);
  }
}
