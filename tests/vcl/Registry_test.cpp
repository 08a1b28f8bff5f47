/*
 * Runs TRegistry against a scratch key under HKEY_LOCAL_MACHINE, so the process needs the right to
 * write there. Raw registry calls add values that WriteString would not produce.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "vcl/Registry.h"

using vcl::TRegistry;

namespace {

const wchar_t kBase[] = L"SOFTWARE\\OrvoVclRegistryTest";

// TearDown also runs after a failed ASSERT, so a broken test does not leave the scratch key for
// the next one, which expects to start without it.
class RegistryTest : public ::testing::Test {
protected:
  void TearDown() override {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kBase);
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kBase);
  }
};

TEST_F(RegistryTest, OpensCreatesReadsAndListsKeys) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_FALSE(reg.OpenKey(kBase, false));
  ASSERT_TRUE(reg.OpenKey(std::wstring(kBase) + L"\\", true));  // trailing backslash as the suite key has
  ASSERT_TRUE(reg.WriteString(L"Path", L"C:\\Program Files\\Orvo Suite III\\"));
  EXPECT_TRUE(reg.ValueExists(L"Path"));
  EXPECT_FALSE(reg.ValueExists(L"Missing"));
  EXPECT_EQ(L"C:\\Program Files\\Orvo Suite III\\", reg.ReadString(L"Path"));
  EXPECT_EQ(L"", reg.ReadString(L"Missing"));
  // A value that is not a string reads as empty, just like a missing one.
  DWORD number = 5;
  ::RegSetValueExW(reg.CurrentKey(), L"Number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), sizeof(number));
  EXPECT_EQ(L"", reg.ReadString(L"Number"));
  // Stored without a terminator.
  const wchar_t raw[] = {L'a', L'b'};
  ::RegSetValueExW(reg.CurrentKey(), L"Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), sizeof(raw));
  // The four stored bytes hold no terminator, so the reader has to end the string by itself.
  EXPECT_EQ(L"ab", reg.ReadString(L"Raw"));

  ASSERT_TRUE(reg.CreateKey(L"Keystone"));  // relative to the open key
  // Creates Wattline on the way to Sub. Only direct children are listed, so Sub does not show up
  // below.
  ASSERT_TRUE(reg.CreateKey(L"Wattline\\Sub"));
  // The old entry must vanish: GetKeyNames replaces the list rather than appending to it.
  std::vector<std::wstring> names{L"stale"};
  reg.GetKeyNames(names);
  // The test does not rely on the order in which the names arrive.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::wstring>{L"Keystone", L"Wattline"}), names);

  // A relative path opens below the current key; a failed open keeps the current key.
  ASSERT_TRUE(reg.OpenKey(L"Wattline", false));
  EXPECT_FALSE(reg.OpenKey(L"Nothing", false));
  reg.GetKeyNames(names);
  EXPECT_EQ((std::vector<std::wstring>{L"Sub"}), names);
  // An absolute path starts at the root.
  ASSERT_TRUE(reg.OpenKeyReadOnly(std::wstring(L"\\") + kBase));
  EXPECT_EQ(L"ab", reg.ReadString(L"Raw"));
  reg.CloseKey();
  // With no key open the list is still cleared, so Sub from the earlier call does not survive.
  reg.GetKeyNames(names);
  EXPECT_TRUE(names.empty());
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeTree) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  const std::wstring suite = std::wstring(kBase) + L"\\Suite";
  ASSERT_TRUE(reg.CreateKey(suite + L"\\A\\B"));
  ASSERT_TRUE(reg.OpenKey(suite, false));
  ASSERT_TRUE(reg.WriteString(L"Value", L"x"));
  reg.CloseKey();
  EXPECT_TRUE(reg.DeleteKey(suite));
  EXPECT_FALSE(reg.KeyExists(suite));
  // Deletion stops at the named key and leaves its parent; a second attempt finds nothing and
  // returns false.
  EXPECT_TRUE(reg.KeyExists(kBase));
  EXPECT_FALSE(reg.DeleteKey(suite));
}

}  // namespace
