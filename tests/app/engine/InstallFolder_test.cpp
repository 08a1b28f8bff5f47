// The install folder before anything is installed: refused on a share or removable drive, made with the
// rules of Program Files where it is missing.
#include "engine/InstallFolder.h"

#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "engine/DataFolder.h"
#include "support/FolderLink.h"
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

// A folder directly on drive C:, administrators' alone, where the drive root is the only level above it: a
// place an install may lie on Windows too (a user's temporary folder is the user's own, and a folder made
// on C: with the rules it hands down lets every user rename it: the install folder check refuses both).
class DriveFolder {
public:
  DriveFolder() : m_path("C:\\orvo-install-test-" + std::to_string(::GetCurrentProcessId())) {
    RemoveTree(m_path);
    EXPECT_TRUE(CreateAdministratorsFolder(m_path));
  }
  ~DriveFolder() { RemoveTree(m_path); }
  DriveFolder(const DriveFolder&) = delete;
  DriveFolder& operator=(const DriveFolder&) = delete;
  // Ends in a backslash.
  std::string Path() const { return m_path + "\\"; }

private:
  std::string m_path;
};

// Gives a folder (made when missing) the rules of an SDDL text, protected.
bool SetRules(const std::string& path, const char* sddl) {
  ::CreateDirectoryA(path.c_str(), nullptr);
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr)) return false;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL acl = nullptr;
  const bool ok = ::GetSecurityDescriptorDacl(sd, &present, &acl, &defaulted) &&
                  ::SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, acl, nullptr) == ERROR_SUCCESS;
  ::LocalFree(sd);
  return ok;
}

// Administrators and SYSTEM full control, users read and run, plus one rule of the case.
std::string RulesWith(const char* extra) {
  return std::string("D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)") + extra;
}
// Everyone may change it: what Wine keeps too (in the Unix mode bits).
const char kEveryoneMayChange[] = "(A;OICI;FA;;;WD)";

bool HasEveryoneRule(const std::string& path) {
  bool isProtected = false;
  return Rules(path, isProtected).find("S-1-1-0:") != std::string::npos;
}

TEST(InstallFolder, MissingLevelsAreMadeWithTheRulesOfProgramFiles) {
  DriveFolder temp;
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

// A level that others may change is refused, whether the install folder itself (what is put in it could
// be replaced) or a level above it (renamed away, it leads elsewhere): nothing is made in it and its rules
// stay as they are, for it is someone else's folder.
TEST(InstallFolder, AnExistingLevelEveryoneMayChangeIsRefusedNotTakenOver) {
  for (const bool installFolder : {true, false}) {
    SCOPED_TRACE(installFolder ? "the install folder itself" : "a level above it");
    DriveFolder drive;
    const std::string folder = drive.Path() + "Tools\\Orvo Suite III\\";
    const std::string open = installFolder ? folder.substr(0, folder.size() - 1) : drive.Path() + "Tools";
    MakeFolders(drive.Path() + "Tools\\");
    ASSERT_TRUE(SetRules(open, RulesWith(kEveryoneMayChange).c_str()));
    if (!HasEveryoneRule(open)) GTEST_SKIP() << "this file system keeps no rule for everyone";
    EXPECT_EQ(InstallFolderState::kNotSafe, PrepareInstallFolder(folder));
    EXPECT_EQ(installFolder, FolderExists(folder)) << "nothing made in or below it";
    EXPECT_TRUE(HasEveryoneRule(open)) << "its rules are left as they were";
  }
}

// The vendor's folder keeps what it holds (other products' folders with their rules); only its own rules are
// reset, before the suite's folder is made in it.
TEST(InstallFolder, AVendorFolderEveryoneMayChangeGetsItsOwnRulesReset) {
  DriveFolder drive;
  const std::string vendor = drive.Path() + "VINTRAL";
  ASSERT_TRUE(SetRules(vendor, RulesWith(kEveryoneMayChange).c_str()));
  ASSERT_TRUE(SetRules(vendor + "\\Other Product", RulesWith(kEveryoneMayChange).c_str()));
  if (!HasEveryoneRule(vendor)) GTEST_SKIP() << "this file system keeps no rule for everyone";
  const std::string folder = vendor + "\\Orvo Suite III\\";
  EXPECT_EQ(InstallFolderState::kReady, PrepareInstallFolder(folder));
  EXPECT_TRUE(FolderExists(folder));
  EXPECT_FALSE(HasEveryoneRule(vendor));
  EXPECT_TRUE(HasEveryoneRule(vendor + "\\Other Product"));
  // Judged again, it is ours.
  EXPECT_EQ(InstallFolderState::kReady, PrepareInstallFolder(folder));
}

// What only Windows keeps: owners and rules for groups other than everyone.
TEST(InstallFolder, LevelsAreJudgedByTheirOwnerAndWhatOthersMayDo) {
  DriveFolder probe;
  if (!SetRules(probe.Path() + "probe", RulesWith("").c_str())) GTEST_SKIP() << "rules cannot be set";
  bool isProtected = false;
  if (Rules(probe.Path() + "probe", isProtected).find("S-1-5-32-545:") == std::string::npos) {
    GTEST_SKIP() << "this file system does not keep DACLs as set (Wine derives them from the Unix mode bits)";
  }
  const struct {
    const char* name;
    bool installFolder;  // the rule is on the install folder itself, else on the level above it
    const char* rule;
    const char* owner;  // SID text; empty: left as made
    InstallFolderState expected;
  } cases[] = {
      {"users may add entries above", false, "(A;;0x6;;;BU)", "", InstallFolderState::kReady},
      {"users may add entries to the install folder", true, "(A;;0x6;;;BU)", "", InstallFolderState::kNotSafe},
      {"users may delete entries above", false, "(A;;0x40;;;BU)", "", InstallFolderState::kNotSafe},
      {"users may rename the level above", false, "(A;;SD;;;BU)", "", InstallFolderState::kNotSafe},
      {"users may change the rules above", false, "(A;;WD;;;BU)", "", InstallFolderState::kNotSafe},
      {"a user made the level above", false, "", "S-1-5-32-545", InstallFolderState::kNotSafe},
      {"a user made the empty install folder", true, "", "S-1-5-32-545", InstallFolderState::kNotSafe},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DriveFolder drive;
    const std::string level = drive.Path() + (c.installFolder ? "Tools\\Orvo Suite III" : "Tools");
    MakeFolders(drive.Path() + "Tools\\");
    ASSERT_TRUE(SetRules(drive.Path() + "Tools", RulesWith("").c_str()));
    ASSERT_TRUE(SetRules(level, RulesWith(c.rule).c_str()));
    ASSERT_TRUE(SetOwner(level, *c.owner != '\0' ? c.owner : "S-1-5-32-544"));
    EXPECT_EQ(c.expected, PrepareInstallFolder(drive.Path() + "Tools\\Orvo Suite III\\"));
    if (*c.owner != '\0') {
      EXPECT_EQ(c.owner, OwnerOf(level)) << "refused, not taken over";
    }
  }
  // The vendor's folder, where the suite's is made, must not let others add entries either: its rules are
  // reset, as an earlier version's or another product's installer left them.
  DriveFolder drive;
  const std::string vendor = drive.Path() + "VINTRAL";
  ASSERT_TRUE(SetRules(vendor, RulesWith("(A;;0x6;;;BU)").c_str()));
  ASSERT_TRUE(SetOwner(vendor, "S-1-5-32-544"));
  ASSERT_EQ(FolderRules::kOthersMayAdd, JudgeFolderRules(vendor));
  EXPECT_EQ(InstallFolderState::kReady, PrepareInstallFolder(vendor + "\\Orvo Suite III\\"));
  EXPECT_EQ(FolderRules::kAdministratorsOnly, JudgeFolderRules(vendor));
}

TEST(InstallFolder, AFileInTheWayIsNoFolder) {
  TempDir temp;
  WriteTextFile(temp.Path() + "VINTRAL", "a file");
  EXPECT_EQ(InstallFolderState::kNotMade, PrepareInstallFolder(temp.Path() + "VINTRAL\\Orvo Suite III\\"));
}

}  // namespace
