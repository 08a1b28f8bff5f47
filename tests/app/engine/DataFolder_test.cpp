#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <map>

#include "engine/DataFolder.h"
#include "engine/DataFolderAcl.h"
#include "engine/RestartMarker.h"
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
  ASSERT_TRUE(GrantEveryoneEverything(path));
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

// An existing vendor folder may hold other products': it stays with them, only its own rules are reset
// (whoever may add an entry there could put a link where the suite's folder goes). The suite's own folder,
// open to everyone, is moved aside whole and made anew.
TEST_F(DataFolderTest, AnOpenFolderLeftBeforeIsReplacedTheVendorFolderGetsItsOwnRulesReset) {
  const std::string vendor = AppDataFolder() + "VINTRAL\\";
  MakeOpenFolder(vendor);
  MakeOpenFolder(vendor + "Orvo Suite III");
  WriteTextFile(vendor + "Orvo Suite III\\Setup.exe", "planted");
  MakeOpenFolder(vendor + "Other Product");
  ASSERT_TRUE(ReadDacl(vendor + "Orvo Suite III").allowed.count(kEveryone));

  const std::string folder = GetCommonDataFolder();
  ExpectDataFolderDacl(folder);
  ExpectDataFolderDacl(vendor);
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

namespace {

// A folder with one allowing rule for a group (its SID text) besides the data folder's, protected.
bool MakeFolderWithRule(const std::string& path, const char* sidText, DWORD mask) {
  ::CreateDirectoryA(path.c_str(), nullptr);
  std::vector<BYTE> ours;
  PSID sid = nullptr;
  if (!BuildDataFolderAcl(ours) || !::ConvertStringSidToSidA(sidText, &sid)) return false;
  std::vector<BYTE> buffer(ours.size() + 128);
  PACL acl = reinterpret_cast<PACL>(buffer.data());
  bool ok = ::InitializeAcl(acl, static_cast<DWORD>(buffer.size()), ACL_REVISION) &&
            ::AddAccessAllowedAceEx(acl, ACL_REVISION, 0, mask, sid);
  const PACL base = reinterpret_cast<PACL>(ours.data());
  for (DWORD i = 0; ok && i < base->AceCount; ++i) {
    void* ace = nullptr;
    ok = ::GetAce(base, i, &ace) && ::AddAce(acl, ACL_REVISION, MAXDWORD, ace, static_cast<ACE_HEADER*>(ace)->AceSize);
  }
  ::LocalFree(sid);
  return ok && ::SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                       DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, acl, nullptr) == ERROR_SUCCESS;
}

// Whether this file system shows a rule for everyone that lets them change a folder (Wine keeps one in the
// Unix mode bits).
bool KeepsARuleForEveryone(const std::string& folder) {
  const auto rules = ReadDacl(folder).allowed;
  return rules.count(kEveryone) == 1 && (rules.at(kEveryone).first & FILE_ADD_FILE);
}

}  // namespace

// What others than administrators may do to a folder itself decides how it is judged; the rules an
// earlier version's folders took from the common application data folder let Users add entries.
TEST_F(DataFolderTest, JudgesAFolderByWhatOthersMayDoToIt) {
  TempDir temp;
  const struct {
    const char* name;
    DWORD usersMask;  // 0: the data folder's rules alone
    FolderRules expected;
  } cases[] = {
      {"administrators only", 0, FolderRules::kAdministratorsOnly},
      {"users may read", FILE_GENERIC_READ, FolderRules::kAdministratorsOnly},
      {"users may add files and folders", FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY, FolderRules::kOthersMayAdd},
      {"users may delete what it holds", FILE_DELETE_CHILD, FolderRules::kOthersMayReplace},
      {"users may rename it", DELETE, FolderRules::kOthersMayReplace},
      {"users may change its rules", WRITE_DAC, FolderRules::kOthersMayRule},
      {"users may take it", WRITE_OWNER, FolderRules::kOthersMayRule},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = temp.Path() + c.name;
    if (c.usersMask == 0) {
      ASSERT_TRUE(CreateAdministratorsFolder(folder));
    } else {
      ASSERT_TRUE(MakeFolderWithRule(folder, kUsers, c.usersMask));
      ASSERT_TRUE(SetOwner(folder, kAdmins));
    }
    EXPECT_EQ(c.expected, JudgeFolderRules(folder));
  }
  EXPECT_EQ(FolderRules::kMissing, JudgeFolderRules(temp.Path() + "missing"));
  ASSERT_TRUE(WriteTextFile(temp.Path() + "file", "x"));
  EXPECT_EQ(FolderRules::kNotOurs, JudgeFolderRules(temp.Path() + "file"));
  const std::string owned = temp.Path() + "owned by users";
  ASSERT_TRUE(CreateAdministratorsFolder(owned));
  ASSERT_TRUE(SetOwner(owned, kUsers));
  EXPECT_EQ(FolderRules::kNotOurs, JudgeFolderRules(owned));
}

// The same where the file system keeps only a rule for everyone (Wine): a folder everyone may change is
// not administrators' alone, and a reset of its rules makes it so without touching what it holds.
TEST(DataFolder, AFolderEveryoneMayChangeIsJudgedOpenUntilItsRulesAreReset) {
  TempDir temp;
  const std::string folder = temp.Path() + "open";
  MakeOpenFolder(folder);
  MakeOpenFolder(folder + "\\inside");
  if (!KeepsARuleForEveryone(folder)) GTEST_SKIP() << "this file system keeps no rule that lets everyone write";
  EXPECT_NE(FolderRules::kAdministratorsOnly, JudgeFolderRules(folder));
  EXPECT_NE(FolderRules::kOthersMayAdd, JudgeFolderRules(folder)) << "everyone may delete what it holds";
  EXPECT_TRUE(ResetFolderRules(folder));
  EXPECT_EQ(FolderRules::kAdministratorsOnly, JudgeFolderRules(folder));
  EXPECT_TRUE(KeepsARuleForEveryone(folder + "\\inside")) << "what it holds keeps its own rules";
}

// The earlier version made the vendor folder with the common application data folder's rules: it is kept,
// with the other products' folders in it and their rules, and only its own rules are reset before the
// suite's folder is made in it.
TEST(DataFolder, AVendorFolderOthersMayChangeIsKeptWithItsOwnRulesReset) {
  const std::string vendor = AppDataFolder() + "VINTRAL";
  RemoveTree(vendor);
  MakeOpenFolder(vendor);
  MakeOpenFolder(vendor + "\\Other Product");
  WriteTextFile(vendor + "\\Other Product\\settings.ini", "kept");
  if (!KeepsARuleForEveryone(vendor)) {
    RemoveTree(vendor);
    GTEST_SKIP() << "this file system keeps no rule that lets everyone write";
  }
  EXPECT_FALSE(IsAdministratorsOnlyPath(vendor + "\\Orvo Suite III"));
  const std::string folder = GetCommonDataFolder();
  EXPECT_EQ(vendor + "\\Orvo Suite III\\", folder);
  EXPECT_EQ(FolderRules::kAdministratorsOnly, JudgeFolderRules(vendor));
  EXPECT_FALSE(FolderExists(vendor + ".moved1"));
  EXPECT_EQ("kept", ReadTextFile(vendor + "\\Other Product\\settings.ini"));
  EXPECT_TRUE(KeepsARuleForEveryone(vendor + "\\Other Product"));
  EXPECT_TRUE(IsAdministratorsOnlyPath(folder));
  RemoveTree(vendor);
}

// Restart-time deletions are handed to the system only below levels nobody else can change, from the vendor
// folder down, and only below the common application data folder.
TEST(DataFolder, OnlyAPathOfAdministratorsOnlyLevelsBelowTheCommonBaseCounts) {
  const std::string vendor = AppDataFolder() + "VINTRAL";
  RemoveTree(vendor);
  const std::string folder = GetCommonDataFolder();
  ASSERT_FALSE(folder.empty());
  MakeFolders(folder + "DrvResource\\");
  EXPECT_TRUE(IsAdministratorsOnlyPath(folder));
  EXPECT_TRUE(IsAdministratorsOnlyPath(folder + "DrvResource"));
  EXPECT_FALSE(IsAdministratorsOnlyPath(folder + "missing"));
  EXPECT_FALSE(IsAdministratorsOnlyPath(AppDataFolder())) << "the common base itself is the system's";
  TempDir temp;
  EXPECT_FALSE(IsAdministratorsOnlyPath(temp.Path())) << "not below the common base";
  for (const std::string& level : {vendor, folder + "DrvResource"}) {
    MakeOpenFolder(level);
    if (!KeepsARuleForEveryone(level)) {
      RemoveTree(vendor);
      GTEST_SKIP() << "this file system keeps no rule that lets everyone write";
    }
    EXPECT_FALSE(IsAdministratorsOnlyPath(folder + "DrvResource")) << level;
    EXPECT_TRUE(ResetFolderRules(level)) << level;
  }
  RemoveTree(vendor);
}

namespace {

// The data folder an earlier version left: made with the rules of the common application data folder, which
// let others add entries (Wine keeps only a rule for everyone, which stands in for them), holding its
// uninstaller copy, the setups' log, what someone planted, and the restart marker as given.
bool MakeEarlierDataFolder(const std::string& marker, bool markerBeforeBoot) {
  const std::string vendor = AppDataFolder() + "VINTRAL";
  RemoveTree(vendor);
  MakeOpenFolder(vendor);
  const std::string folder = vendor + "\\Orvo Suite III\\";
  MakeOpenFolder(folder);
  MakeFolders(folder + "DrvResource\\");
  WriteTextFile(folder + "Setup.exe", "the earlier uninstaller");
  WriteTextFile(folder + "install.log", "what the earlier setups logged\r\n");
  WriteTextFile(folder + "version.dll", "planted");
  WriteTextFile(folder + "DrvResource\\InstDrv.exe", "planted");
  if (!marker.empty()) {
    WriteTextFile(folder + "lock", marker == "empty" ? "" : marker);
    if (markerBeforeBoot) {
      // Written a day before this boot started: its deletion at the restart was lost.
      const unsigned long long before = (CurrentBootTime() - 86400ULL) * 10000000ULL;
      FILETIME time = {static_cast<DWORD>(before), static_cast<DWORD>(before >> 32)};
      HANDLE file = ::CreateFileA((folder + "lock").c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) return false;
      const bool set = ::SetFileTime(file, &time, &time, &time) != FALSE;
      ::CloseHandle(file);
      if (!set) return false;
    }
  }
  return KeepsARuleForEveryone(folder);
}

}  // namespace

// The first start after an earlier version moves its data folder aside (others could have put anything in
// it), but what its runs left there still counts: a restart it asked for in this boot is still pending, and
// the setups' log goes on in the new folder. Nothing else of it comes along.
TEST(DataFolder, AnEarlierVersionsFolderMovedAsideHandsOnItsPendingRestartAndLog) {
  const std::string vendor = AppDataFolder() + "VINTRAL";
  const struct {
    const char* name;
    std::string marker;  // "": none; "empty": the earlier version's empty marker
    bool beforeBoot;
    bool pending;
  } cases[] = {
      {"the earlier version's marker of this boot", "empty", false, true},
      {"the earlier version's marker of an earlier boot", "empty", true, false},
      {"a stamped marker of this boot", MarkerStamp(CurrentBootTime()), false, true},
      {"a stamped marker of an earlier boot", MarkerStamp(CurrentBootTime() - 3600), false, false},
      {"no marker", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!MakeEarlierDataFolder(c.marker, c.beforeBoot)) {
      RemoveTree(vendor);
      GTEST_SKIP() << "this file system keeps no rule that lets everyone write";
    }
    const std::string folder = GetCommonDataFolder();
    ASSERT_EQ(vendor + "\\Orvo Suite III\\", folder);
    const std::string aside = vendor + "\\Orvo Suite III.moved1\\";
    EXPECT_EQ("the earlier uninstaller", ReadTextFile(aside + "Setup.exe"));
    EXPECT_EQ(c.pending, IsRestartPending());
    EXPECT_EQ(c.pending, FileExists(folder + "lock"));
    unsigned long long stamped = 0;
    if (c.pending) {
      EXPECT_TRUE(ReadMarkerStamp(ReadTextFile(folder + "lock"), stamped)) << "made anew, stamped";
    }
    EXPECT_EQ("what the earlier setups logged\r\n", ReadTextFile(folder + "install.log"));
    for (const char* planted : {"Setup.exe", "version.dll", "DrvResource"}) {
      EXPECT_FALSE(FileExists(folder + planted) || FolderExists(folder + planted)) << planted;
    }
    EXPECT_EQ(FolderRules::kAdministratorsOnly, JudgeFolderRules(vendor));
    EXPECT_EQ(FolderRules::kAdministratorsOnly, JudgeFolderRules(folder.substr(0, folder.size() - 1)));
    ::DeleteFileA((folder + "lock").c_str());
  }
  RemoveTree(vendor);
}

// A marker or a log that is a second name of a file elsewhere was not made by the earlier version's run: it
// asks for no restart and is not copied where users may read it.
TEST(DataFolder, AMovedFoldersMarkerOrLogWithASecondNameIsNotCarried) {
  const std::string vendor = AppDataFolder() + "VINTRAL";
  if (!MakeEarlierDataFolder("", false)) {
    RemoveTree(vendor);
    GTEST_SKIP() << "this file system keeps no rule that lets everyone write";
  }
  const std::string folder = vendor + "\\Orvo Suite III\\";
  TempDir temp;
  WriteTextFile(temp.Path() + "secret.txt", "someone else's");
  ::DeleteFileA((folder + "install.log").c_str());
  if (!::CreateHardLinkA((folder + "install.log").c_str(), (temp.Path() + "secret.txt").c_str(), nullptr) ||
      !::CreateHardLinkA((folder + "lock").c_str(), (temp.Path() + "secret.txt").c_str(), nullptr)) {
    RemoveTree(vendor);
    GTEST_SKIP() << "this file system makes no hard links (" << ::GetLastError() << ")";
  }
  ASSERT_EQ(folder, GetCommonDataFolder());
  EXPECT_FALSE(IsRestartPending());
  EXPECT_FALSE(FileExists(folder + "install.log"));
  RemoveTree(vendor);
}

// A marker someone else put in the earlier version's open folder asks for nothing (the owner is what tells
// it; Wine keeps none).
TEST_F(DataFolderTest, AMovedFoldersMarkerSomeoneElseMadeIsNotHonoured) {
  (void)MakeEarlierDataFolder("empty", false);
  const std::string folder = AppDataFolder() + "VINTRAL\\Orvo Suite III\\";
  if (!SetOwner(folder + "lock", kUsers)) GTEST_SKIP() << "this file system keeps no owner as set";
  ASSERT_EQ(folder, GetCommonDataFolder());
  EXPECT_FALSE(IsRestartPending());
  EXPECT_FALSE(FileExists(folder + "lock"));
}
