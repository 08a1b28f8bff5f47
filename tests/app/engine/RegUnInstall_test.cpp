/*
 * Checks how the suite's uninstall entry is written to the registry, replaced, removed and
 * recovered after an interruption. The tests work on the real keys under HKEY_LOCAL_MACHINE, so
 * those that write share a fixture that clears the legacy, current and staging entries around each
 * test. A registration goes through a staging key and a journal value, and the later tests plant
 * those by hand to stand for a run that was cut short. What Register leaves is then read back
 * value by value.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/DataFolder.h"
#include "engine/RegUnInstall.h"
#include "support/TestUtil.h"

using namespace orvotest;

namespace {

// The keys outlive the process, so they are cleared before each test as well as after it: a run
// that was killed would otherwise leave entries for the next one.
class RegUnInstallTest : public ::testing::Test {
protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    RegDeleteTree(CRegUnInstall::LegacyEntryKey());
    RegDeleteTree(CRegUnInstall::CurrentEntryKey());
    RegDeleteTree(CRegUnInstall::StagingEntryKey());
  }
  // Returns void because ASSERT_EQ leaves the function with a plain return; a failure here ends
  // only this helper, not the test that called it. The sizes add 1 because a REG_SZ value is
  // stored with its terminating null.
  static void WriteEntry(const std::string& key, const std::string& name, const std::string& publisher) {
    HKEY h = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr));
    ::RegSetValueExA(h, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                     static_cast<DWORD>(name.size() + 1));
    ::RegSetValueExA(h, "Publisher", 0, REG_SZ, reinterpret_cast<const BYTE*>(publisher.c_str()),
                     static_cast<DWORD>(publisher.size() + 1));
    ::RegCloseKey(h);
  }
};

}  // namespace

// EntryValues builds the list from its two arguments, so no fixture is needed. The folder ends in
// a backslash and the file names are appended to it. The uninstaller's path is quoted because it
// holds spaces and is followed by a switch; the icon's path stands alone and has no quotes.
TEST(RegUnInstallValues, AreWrittenInTheirOrderWithTheUninstallerInTheDataFolder) {
  const auto values = CRegUnInstall::EntryValues("C:\\ProgramData\\VINTRAL\\Orvo Suite III\\", "3.0.1");
  const std::pair<std::string, std::string> expected[] = {
      {"DisplayName", "Orvo Suite 3"},
      {"UninstallString", "\"C:\\ProgramData\\VINTRAL\\Orvo Suite III\\Setup.exe\" -u"},
      {"DisplayIcon", "C:\\ProgramData\\VINTRAL\\Orvo Suite III\\Setup.ico"},
      {"Publisher", "Vintrex Computer Inc."},
      {"DisplayVersion", "3.0.1"},
  };
  // Must stop the test on a mismatch: the loop runs to values.size() and would read past the five
  // expected pairs if there were more.
  ASSERT_EQ(5u, values.size());
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(expected[i], values[i]) << i;
}

TEST_F(RegUnInstallTest, RegisterWritesTheCurrentEntry) {
  CRegUnInstall reg("3.00.12");
  ASSERT_TRUE(reg.Register());
  const std::string key = CRegUnInstall::CurrentEntryKey();
  const std::string data = GetCommonDataFolder();
  EXPECT_EQ("Orvo Suite 3", RegReadString(key, "DisplayName"));
  EXPECT_EQ("\"" + data + "Setup.exe\" -u", RegReadString(key, "UninstallString"));
  // The same value as a literal, so a change in what GetCommonDataFolder returns is noticed too.
  EXPECT_EQ("\"C:\\ProgramData\\VINTRAL\\Orvo Suite III\\Setup.exe\" -u", RegReadString(key, "UninstallString"));
  EXPECT_EQ(data + "Setup.ico", RegReadString(key, "DisplayIcon"));
  EXPECT_EQ("Vintrex Computer Inc.", RegReadString(key, "Publisher"));
  DWORD type = 0;
  // Asks for the type alone, with no buffer. RRF_RT_ANY lets a value of another type through, so
  // the check below can report it.
  ASSERT_EQ(ERROR_SUCCESS,
            ::RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "DisplayVersion", RRF_RT_ANY, &type, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  EXPECT_EQ("3.00.12", RegReadString(key, "DisplayVersion"));
  EXPECT_TRUE(reg.Register());  // again over the existing entry
}

// Name and publisher must both match, and the name's case counts, since another maker's program
// could stand under the legacy key. Register succeeds whether or not it removes that entry.
TEST_F(RegUnInstallTest, OnlyTheSuitesOwnLegacyEntryIsRemoved) {
  const struct {
    const char* name;
    const char* publisher;
    bool removed;
  } cases[] = {
      {"Orvo Suite 3", "Vintrex Computer Inc.", true},
      {"Orvo Suite 3", "Other Maker Ltd.", false},
      {"Orvo Suite 2", "Vintrex Computer Inc.", false},
      {"orvo suite 3", "Vintrex Computer Inc.", false},
  };
  for (const auto& c : cases) {
    WriteEntry(CRegUnInstall::LegacyEntryKey(), c.name, c.publisher);
    CRegUnInstall reg("3.00.12");
    EXPECT_TRUE(reg.Register());
    EXPECT_EQ(!c.removed, RegKeyExists(CRegUnInstall::LegacyEntryKey())) << c.name << " / " << c.publisher;
    EXPECT_TRUE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
    // Without this the current entry from one case would satisfy the check for it in the next.
    Clean();
  }
}

TEST_F(RegUnInstallTest, UnregisterRemovesTheEntryAndOurLegacyOne) {
  CRegUnInstall reg("3.00.12");
  ASSERT_TRUE(reg.Register());
  // Written after Register, which would have removed it, so that Unregister is what takes it away.
  WriteEntry(CRegUnInstall::LegacyEntryKey(), "Orvo Suite 3", "Vintrex Computer Inc.");
  EXPECT_TRUE(reg.Unregister());
  EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
  EXPECT_FALSE(RegKeyExists(CRegUnInstall::LegacyEntryKey()));
  // The parent key is shared by the installed programs and must survive the removal of our entry.
  EXPECT_TRUE(RegKeyExists("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
  EXPECT_TRUE(reg.Unregister());  // nothing left to remove
}

TEST_F(RegUnInstallTest, TheEntryTellsDeploymentToolsWhatTheyRead) {
  const std::string key = CRegUnInstall::CurrentEntryKey();
  const std::string data = GetCommonDataFolder();
  const struct {
    double sizeMb;
    const char* url;
    bool succeeded;
    DWORD expectedKb;
    const char* expectedVersion;  // what DisplayVersion holds afterwards
  } cases[] = {
      {69.5, "", true, 71168, "3.00.12"},
      {12.34, "https://example.invalid/orvo", true, 12636, "3.00.12"},  // rounded to the nearest KB
      {0, "", true, 0, "3.00.12"},
      {10, "", false, 10240, "2.00.1"},  // a failed run keeps the earlier version
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sizeMb);
    Clean();
    CRegUnInstall earlier("2.00.1");
    ASSERT_TRUE(earlier.Register());
    // An earlier version's entry refused every change: winget's repair and the system's Change button.
    for (const char* flag : {"NoModify", "NoRepair"}) {
      // Both flags start at 1, so the zeros read at the end can only come from the second
      // Register.
      const DWORD one = 1;
      ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), flag, REG_DWORD, &one, sizeof one));
    }
    EntryDetails details;
    details.installFolder = "D:\\Tools\\Orvo Suite III\\";
    details.sizeMb = c.sizeMb;
    details.installDate = "20261214";
    details.urlInfoAbout = c.url;
    details.runSucceeded = c.succeeded;
    ASSERT_TRUE(CRegUnInstall("3.00.12").Register(details));
    EXPECT_EQ("\"" + data + "Setup.exe\" -u -s", RegReadString(key, "QuietUninstallString"));
    EXPECT_EQ("\"" + data + "Setup.exe\" /repair", RegReadString(key, "ModifyPath"));
    EXPECT_EQ("D:\\Tools\\Orvo Suite III\\", RegReadString(key, "InstallLocation"));
    EXPECT_EQ("20261214", RegReadString(key, "InstallDate"));
    EXPECT_EQ(c.url, RegReadString(key, "URLInfoAbout"));
    EXPECT_EQ(c.expectedVersion, RegReadString(key, "DisplayVersion"));
    DWORD value = 0;
    EXPECT_TRUE(RegReadDword(key, "EstimatedSize", value));
    EXPECT_EQ(c.expectedKb, value);
    for (const char* flag : {"NoModify", "NoRepair"}) {
      // Preset to 1 so that a read which leaves the variable untouched cannot pass for the
      // expected 0.
      value = 1;
      EXPECT_TRUE(RegReadDword(key, flag, value)) << flag;
      EXPECT_EQ(0u, value) << flag << ": the entry offers its repair";
    }
  }
}

// Month and day are padded to two digits: 3 and 7 become 03 and 07, which keeps the date at eight
// characters.
TEST(RegUnInstallValues, TheInstallDateIsYearMonthDay) {
  SYSTEMTIME date = {};
  date.wYear = 2026;
  date.wMonth = 3;
  date.wDay = 7;
  EXPECT_EQ("20260307", CRegUnInstall::InstallDateOf(date));
}

// A registration cut short, as the next start finds it: the journal's step, the earlier entry and what was
// written under the new entry's own name. A complete new entry goes in place; one cut short goes, and the
// earlier entry stays as it was.
TEST_F(RegUnInstallTest, TheNextStartFinishesOrDropsACutRegistration) {
  const struct {
    const char* step;
    bool earlier;         // the earlier entry (version 2.00.1) is there
    const char* version;  // DisplayVersion of the current entry afterwards; empty: no entry
  } cases[] = {
      {"writing", true, "2.00.1"},
      {"written", true, "3.00.12"},
      {"written", false, "3.00.12"},  // cut once the earlier entry had gone
  };
  const std::string key = CRegUnInstall::CurrentEntryKey();
  const std::string staged = CRegUnInstall::StagingEntryKey();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step) + (c.earlier ? ", earlier entry" : ", no entry"));
    Clean();
    if (c.earlier) {
      ASSERT_TRUE(CRegUnInstall("2.00.1").Register());
    }
    // A Register that ran to its end must leave no staging key, or the one planted next would not
    // be the only source of what is found.
    ASSERT_FALSE(RegKeyExists(staged));
    HKEY h = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, staged.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                               nullptr, &h, nullptr));
    ::RegSetValueExA(h, "DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>("3.00.12"), 8);
    ::RegCloseKey(h);
    // The journal's text decides the outcome: "writing" means the staged entry may be incomplete
    // and is dropped, "written" means it can replace the current one.
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VINTRAL", "Orvo Suite III entry", REG_SZ,
                                               c.step, static_cast<DWORD>(std::strlen(c.step) + 1)));
    // True only when the staged entry was put in place; dropping a cut one returns false.
    EXPECT_EQ(std::string(c.step) == "written", CRegUnInstall::FinishCutRegister());
    EXPECT_EQ(c.version, RegReadString(key, "DisplayVersion"));
    EXPECT_EQ("Orvo Suite 3", RegReadString(key, "DisplayName"));
    // Both outcomes clear the staging key and the journal value, so a further start has nothing
    // left to finish.
    EXPECT_FALSE(RegKeyExists(staged));
    EXPECT_TRUE(RegReadString("SOFTWARE\\VINTRAL", "Orvo Suite III entry").empty());
  }
}

// Replacing the entry must carry over values Register does not write itself, here "Comments",
// while its own, such as DisplayVersion, take the new content.
TEST_F(RegUnInstallTest, RegisterKeepsWhatTheEarlierEntryHeldBesideItsValues) {
  ASSERT_TRUE(CRegUnInstall("2.00.1").Register());
  const std::string key = CRegUnInstall::CurrentEntryKey();
  ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), "Comments", REG_SZ, "kept", 5));
  ASSERT_TRUE(CRegUnInstall("3.00.12").Register());
  EXPECT_EQ("kept", RegReadString(key, "Comments"));
  EXPECT_EQ("3.00.12", RegReadString(key, "DisplayVersion"));
  EXPECT_FALSE(RegKeyExists(CRegUnInstall::StagingEntryKey()));
}
