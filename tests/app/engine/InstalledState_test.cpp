/*
 * Checks how the installed suite is read from and removed from the registry, against real keys
 * under HKEY_LOCAL_MACHINE. SetValue and CreateKey lay out the keys a test needs, the functions
 * under test read or delete them, and the fixture clears the suite key on both sides of each test.
 * Values are written as raw bytes, so that wrong types and missing terminators can be stored as
 * well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/InstalledState.h"
#include "engine/SuiteKeys.h"
#include "support/TestUtil.h"

namespace {

// The suite key without its trailing backslash. sizeof counts the terminating zero, so taking off
// 2 drops that zero and the last character: "A\B\" has sizeof 5 and gives the 3 characters "A\B".
// This works only while kSuiteKey is an array; for a pointer, sizeof would give the pointer's
// size.
const std::string kSuiteKeyPath = std::string(suite::kSuiteKey).substr(0, sizeof suite::kSuiteKey - 2);

// Stores the bytes exactly as given, so a caller writing a REG_SZ value adds the terminating zero
// itself. Missing levels of the path are created and an existing value is overwritten. A failed
// ASSERT leaves only this helper, not the test that called it.
void SetValue(const std::string& path, const std::string& name, DWORD type, const std::string& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                            static_cast<DWORD>(bytes.size())));
  ::RegCloseKey(key);
}

void CreateKey(const std::string& path) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  ::RegCloseKey(key);
}

// Clearing in SetUp as well keeps the leftovers of an aborted run from changing a result.
class InstalledState : public ::testing::Test {
protected:
  void SetUp() override { orvotest::RegDeleteTree(kSuiteKeyPath); }
  void TearDown() override { orvotest::RegDeleteTree(kSuiteKeyPath); }
};

TEST_F(InstalledState, ReadAppRegValueTakesAnyTypeAsNarrowText) {
  struct Case {
    const char* label;
    DWORD type;
    std::string bytes;  // as stored
    std::string expected;
  };
  // The limit lies at 1024 bytes including the zero: 1023 characters fit, while 1024 give an empty
  // text rather than a cut one. The case with the inner zero passes its length, 9, because the
  // string constructor would otherwise stop at that zero; 4 characters are expected back.
  const std::vector<Case> cases = {
      {"string", REG_SZ, std::string("C:\\Apps\\Alpha\\AppSetup") + '\0', "C:\\Apps\\Alpha\\AppSetup"},
      {"expand string stays unexpanded", REG_EXPAND_SZ, std::string("%TEMP%\\Alpha") + '\0', "%TEMP%\\Alpha"},
      {"binary without terminator", REG_BINARY, "C:\\Bin\\Alpha", "C:\\Bin\\Alpha"},
      {"binary cut at its first zero", REG_BINARY, std::string("C:\\A\0junk", 9), "C:\\A"},
      {"1023 bytes still fit", REG_BINARY, std::string(1023, 'x'), std::string(1023, 'x')},
      {"1024 bytes leave no room for the zero", REG_BINARY, std::string(1024, 'x'), ""},
      {"longer than the buffer", REG_BINARY, std::string(2000, 'x'), ""},
  };
  const std::string app = "StateTypes";
  for (const Case& c : cases) {
    SetValue(std::string(suite::kSuiteKey) + app, "AppSetup", c.type, c.bytes);
    EXPECT_EQ(c.expected, ReadAppRegValue(app, "AppSetup")) << c.label;
  }
}

// Only a sub-key that still holds both values names an application an uninstall can find again.
TEST_F(InstalledState, AnyAppInstalledNeedsBothValuesInOneSubKey) {
  EXPECT_FALSE(IsAnyAppInstalled()) << "no suite key";
  const std::string key = suite::kSuiteKey;
  CreateKey(key + "3.00.12");
  // Both values now exist below the suite key, but in different sub-keys, which must not count as
  // an installed application. Completing Beta alone then turns the answer.
  SetValue(key + "Alpha", "AppSetup", REG_SZ, std::string("C:\\Alpha\\AppSetup") + '\0');
  SetValue(key + "Beta", "Uninstall", REG_SZ, std::string("C:\\Beta\\Uninstall.exe") + '\0');
  EXPECT_FALSE(IsAnyAppInstalled()) << "the version key and half-removed applications";
  SetValue(key + "Beta", "AppSetup", REG_SZ, std::string("C:\\Beta\\AppSetup") + '\0');
  EXPECT_TRUE(IsAnyAppInstalled());
}

TEST_F(InstalledState, ReadAppRegValueMissingKeyOrValueIsEmpty) {
  EXPECT_EQ("", ReadAppRegValue("NoSuchApp", "AppSetup"));
  SetValue(std::string(suite::kSuiteKey) + "StateMissing", "Uninstall", REG_SZ, std::string("C:\\u.exe") + '\0');
  EXPECT_EQ("", ReadAppRegValue("StateMissing", "AppSetup"));
  EXPECT_EQ("C:\\u.exe", ReadAppRegValue("StateMissing", "Uninstall"));
}

TEST_F(InstalledState, ReadRootPathCreatesTheSuiteKeyAndReadsOnlyStrings) {
  // Reading is enough to create the key: the fixture has just deleted it, and the next line finds
  // it.
  EXPECT_EQ("", ReadRootPath());
  EXPECT_TRUE(orvotest::RegKeyExists(kSuiteKeyPath));

  SetValue(kSuiteKeyPath, "RootPath", REG_SZ, std::string("D:\\Suite\\") + '\0');
  EXPECT_EQ("D:\\Suite\\", ReadRootPath());

  // Unlike ReadAppRegValue, which takes a value of any type, ReadRootPath answers empty for one
  // that is not a string.
  SetValue(kSuiteKeyPath, "RootPath", REG_DWORD, std::string(4, '\1'));
  EXPECT_EQ("", ReadRootPath());
}

TEST_F(InstalledState, DeleteRegistryTreeRemovesNestedKeys) {
  const std::string root = "SOFTWARE\\OrvoStateTest";
  CreateKey(root + "\\A\\A1");
  CreateKey(root + "\\A\\A2\\Deep");
  CreateKey(root + "\\B");
  SetValue(root + "\\A\\A1", "v", REG_SZ, std::string("x") + '\0');

  EXPECT_TRUE(DeleteRegistryTree(HKEY_LOCAL_MACHINE, root));
  EXPECT_FALSE(orvotest::RegKeyExists(root));
  EXPECT_TRUE(orvotest::RegKeyExists("SOFTWARE"));
}

TEST_F(InstalledState, DeleteRegistryTreeOfAMissingKeyIsDone) {
  EXPECT_TRUE(DeleteRegistryTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\OrvoStateTest\\Missing"));
  // A trailing backslash makes no difference to the result.
  EXPECT_TRUE(DeleteRegistryTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\OrvoStateTest\\Missing\\"));
}

TEST_F(InstalledState, DeleteSuiteKeyRemovesAppAndVersionKeys) {
  SetValue(kSuiteKeyPath, "RootPath", REG_SZ, std::string("C:\\S\\") + '\0');
  SetValue(std::string(suite::kSuiteKey) + "Alpha", "AppSetup", REG_SZ, std::string("C:\\S\\Alpha") + '\0');
  CreateKey(std::string(suite::kSuiteKey) + "3.00.12\\Extra");

  // The version key is not in the list and still goes, together with its sub-key; the parent
  // VINTRAL stays.
  DeleteSuiteKey({"Alpha"});
  EXPECT_FALSE(orvotest::RegKeyExists(kSuiteKeyPath));
  EXPECT_TRUE(orvotest::RegKeyExists("SOFTWARE\\VINTRAL"));
}

// A sub-key the run does not know (another tool of the maker, an application this package does not list)
// stays, and with it the suite key.
TEST_F(InstalledState, DeleteSuiteKeyLeavesSubKeysItDoesNotKnow) {
  const std::string base = suite::kSuiteKey;
  SetValue(kSuiteKeyPath, "RootPath", REG_SZ, std::string("C:\\S\\") + '\0');
  for (const char* name : {"Alpha", "Keystone\\Deep", "3.00.12", "Beta", "OtherTool\\Settings"}) {
    CreateKey(base + name);
  }
  // Keystone and the version key go without being listed, and Gamma is listed without having a
  // key. Beta is left out of the list and so must survive.
  DeleteSuiteKey({"Alpha", "Gamma"});
  struct Case {
    const char* name;
    bool stays;
  };
  for (const Case& c : {Case{"Alpha", false}, Case{"Keystone", false}, Case{"3.00.12", false}, Case{"Beta", true},
                        Case{"OtherTool\\Settings", true}}) {
    EXPECT_EQ(c.stays, orvotest::RegKeyExists(base + c.name)) << c.name;
  }
  EXPECT_TRUE(orvotest::RegKeyExists(kSuiteKeyPath));
}

}  // namespace
