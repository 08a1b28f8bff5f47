/*
 * Runs rook::RegAccessor against the real registry under HKEY_LOCAL_MACHINE, so the process needs
 * write access to HKLM\SOFTWARE. The fixture clears a key path of the running test's own, and the
 * test opens an accessor there or first stores values through the raw API where it needs a type,
 * size or wide text of its choosing. What the accessor did is then checked through the accessor
 * itself and, for writes and deletions, through the orvotest helpers as a second reader. An
 * accessor holds one key at a time, so a test that moves on to another key closes the first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/AssertThrower.h"
#include "support/TestUtil.h"
#include "system/WinRegistry.h"

namespace {

// Each test owns HKLM\SOFTWARE\OrvoTest\<test name>, removed before and after it.
class RegAccessorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Two tests never meet in one key because the test's name is part of the path. The name is
    // known only while a test runs, which is why the path is built here and not in a constructor
    // of static data.
    m_path = std::string("SOFTWARE\\OrvoTest\\") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A run that was aborted skipped its TearDown. Without this removal its key would still be
    // there, and tests that begin by expecting no key would fail.
    orvotest::RegDeleteTree(m_path);
  }
  void TearDown() override {
    orvotest::RegDeleteTree(m_path);
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\OrvoTest");  // only succeeds once no test key is left
  }

  // Stores a value of any type and size, as a broken or foreign writer might.
  void SetRaw(const std::string& name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    // ASSERT returns from this helper only. The calling test runs on after a failure here and then
    // fails again on the values it misses.
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                               nullptr, &key, nullptr));
    // Type and size go to the API independently of each other, which is how a REG_DWORD of 2 or 8
    // bytes gets stored.
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size));
    ::RegCloseKey(key);
  }

  std::string m_path;
};

TEST_F(RegAccessorTest, OpenNeedsTheKeyUnlessCreating) {
  rook::RegAccessor reg;
  // The third argument lets Open create a missing key, the fourth picks the 64-bit view. With both
  // off, a missing key is a plain failure: the accessor stays closed and no key appears as a side
  // effect.
  EXPECT_FALSE(reg.Open(HKEY_LOCAL_MACHINE, m_path, false, false));
  EXPECT_FALSE(reg.IsOpen());
  EXPECT_FALSE(orvotest::RegKeyExists(m_path));

  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path, true, false));
  EXPECT_TRUE(reg.IsOpen());
  EXPECT_NE(nullptr, reg.Get());
  EXPECT_TRUE(orvotest::RegKeyExists(m_path));
  reg.Close();
  EXPECT_FALSE(reg.IsOpen());
  EXPECT_EQ(nullptr, reg.Get());

  // Reopened after Close.
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path, false, false));
  EXPECT_TRUE(reg.IsOpen());
}

TEST_F(RegAccessorTest, ClosedAccessorFailsEveryOperationQuietly) {
  rook::RegAccessor reg;
  // Both variables start with a recognisable value, because a failed read must leave the caller's
  // variable as it was. Code can therefore preset a default and read over it.
  std::string text = "keep";
  DWORD number = 7;
  EXPECT_FALSE(reg.ReadString("a", text));
  EXPECT_FALSE(reg.ReadDword("a", number));
  EXPECT_FALSE(reg.WriteString("a", "x"));
  EXPECT_FALSE(reg.WriteDword("a", 1));
  EXPECT_FALSE(reg.DeleteSubKey("a"));
  // Flush and Close report nothing, so the check is simply that they can be called with no key
  // held.
  reg.Flush();
  reg.Close();
  EXPECT_EQ("keep", text);
  EXPECT_EQ(7u, number);
}

TEST_F(RegAccessorTest, WrittenValuesReadBackAfterReopen) {
  {
    // The block ends the writing accessor before the reading one opens, so the values come back
    // through a new key handle and not the one that wrote them.
    rook::RegAccessor reg;
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path, true, false));
    ASSERT_TRUE(reg.WriteString("Path", "C:\\Program Files\\Vintral\\Orvo Suite III\\"));
    ASSERT_TRUE(reg.WriteString("Empty", ""));
    // The value is above the signed 32-bit range, so a detour through a signed or textual number
    // would show.
    ASSERT_TRUE(reg.WriteDword("Count", 0xFFFFFFFEu));
    reg.Flush();
  }
  rook::RegAccessor reg;
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path, false, false));
  std::string text = "old";
  ASSERT_TRUE(reg.ReadString("Path", text));
  EXPECT_EQ("C:\\Program Files\\Vintral\\Orvo Suite III\\", text);
  // text still holds the path read just above. A stored empty string is a successful read and has
  // to replace it.
  ASSERT_TRUE(reg.ReadString("Empty", text));
  EXPECT_EQ("", text);
  DWORD number = 0;
  ASSERT_TRUE(reg.ReadDword("Count", number));
  EXPECT_EQ(0xFFFFFFFEu, number);
  // What another reader sees: a REG_SZ with its terminator.
  EXPECT_EQ("C:\\Program Files\\Vintral\\Orvo Suite III\\", orvotest::RegReadString(m_path, "Path"));
}

// One stored value and what ReadString must make of it. The name is both the registry value's name
// and the trace text; expected is null where ok is false and must not be turned into a string
// then.
struct StringCase {
  const char* name;
  DWORD type;
  std::string data;  // stored bytes, exactly
  bool ok;
  const char* expected;
};

TEST_F(RegAccessorTest, ReadStringByTypeAndShape) {
  // The explicit lengths keep the NUL bytes that a plain literal would lose: "abc\0" with 4 is
  // three letters and a terminator. The rows show that REG_EXPAND_SZ text comes back with its
  // %variables% unexpanded, that REG_MULTI_SZ gives its first string, and that REG_BINARY is
  // refused even with the same bytes as the plain row.
  const std::vector<StringCase> cases = {
      {"plain", REG_SZ, std::string("abc\0", 4), true, "abc"},
      {"empty", REG_SZ, std::string("\0", 1), true, ""},
      {"no data", REG_SZ, std::string(), true, ""},
      {"unterminated", REG_SZ, "abcdef", true, "abcdef"},
      {"expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\x\0", 15), true, "%SystemRoot%\\x"},
      {"multi", REG_MULTI_SZ, std::string("first\0second\0\0", 14), true, "first"},
      {"binary", REG_BINARY, std::string("abc\0", 4), false, nullptr},
      {"dword", REG_DWORD, std::string("\1\0\0\0", 4), false, nullptr},
  };
  for (const StringCase& c : cases) SetRaw(c.name, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));

  rook::RegAccessor reg;
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path, false, false));
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "untouched";
    EXPECT_EQ(c.ok, reg.ReadString(c.name, out));
    EXPECT_EQ(c.ok ? std::string(c.expected) : std::string("untouched"), out);
  }
  std::string out = "untouched";
  EXPECT_FALSE(reg.ReadString("missing", out));
  EXPECT_EQ("untouched", out);
}

struct DwordCase {
  const char* name;
  DWORD type;
  std::string data;
  bool ok;
  DWORD expected;
};

// The type must be REG_DWORD and the data at most 4 bytes. The 2 bytes 34 12 are read as the low
// end of a little-endian number, giving 0x1234 with the upper half zero. Eight bytes are refused,
// not cut, although their first four would read as 1.
TEST_F(RegAccessorTest, ReadDwordOnlyForADwordThatFits) {
  const std::vector<DwordCase> cases = {
      {"dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4), true, 0x12345678u},
      {"short dword", REG_DWORD, std::string("\x34\x12", 2), true, 0x1234u},
      {"long dword", REG_DWORD, std::string("\1\0\0\0\0\0\0\0", 8), false, 0},
      {"text", REG_SZ, std::string("12\0", 3), false, 0},
      {"binary", REG_BINARY, std::string("\1\0\0\0", 4), false, 0},
      {"qword", REG_QWORD, std::string("\1\0\0\0\0\0\0\0", 8), false, 0},
  };
  for (const DwordCase& c : cases) SetRaw(c.name, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));

  rook::RegAccessor reg;
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path, false, false));
  for (const DwordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This is none of the expected results, so a read that fails but still writes is noticed.
    DWORD out = 0xDEADBEEFu;
    EXPECT_EQ(c.ok, reg.ReadDword(c.name, out));
    EXPECT_EQ(c.ok ? c.expected : 0xDEADBEEFu, out);
  }
  DWORD out = 0xDEADBEEFu;
  EXPECT_FALSE(reg.ReadDword("missing", out));
  EXPECT_EQ(0xDEADBEEFu, out);
}

TEST_F(RegAccessorTest, AttachedPredefinedKeyStaysUsableAfterClose) {
  {
    rook::RegAccessor reg;
    EXPECT_TRUE(reg.Attach(HKEY_LOCAL_MACHINE));
    EXPECT_TRUE(reg.IsOpen());
    EXPECT_EQ(HKEY_LOCAL_MACHINE, reg.Get());
    reg.Close();
    EXPECT_FALSE(reg.IsOpen());
  }  // and the destructor does not close it either

  // HKEY_LOCAL_MACHINE is shared by the whole process, so the test goes on to use it twice more,
  // once directly and once through a new accessor.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key));
  ::RegCloseKey(key);
  rook::RegAccessor reg;
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path, true, false));
  EXPECT_TRUE(reg.WriteDword("x", 1));
}

TEST_F(RegAccessorTest, DeleteSubKeyOnlyWithoutGrandchildren) {
  rook::RegAccessor reg;
  // Creating the deepest key makes the missing levels above it as well, so this one call gives
  // both child and grand.
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path + "\\child\\grand", true, false));
  reg.Close();
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path, false, false));

  // child still has grand below it, so the call fails and both stay. The tree has to be taken from
  // the bottom up, as the block further down does, or with DeleteSubKeyTree.
  EXPECT_FALSE(reg.DeleteSubKey("child"));
  EXPECT_TRUE(orvotest::RegKeyExists(m_path + "\\child\\grand"));
  EXPECT_FALSE(reg.DeleteSubKey("missing"));
  // An empty name must not take the held key itself.
  EXPECT_FALSE(reg.DeleteSubKey(""));
  EXPECT_TRUE(orvotest::RegKeyExists(m_path));

  {
    // The block closes the handle on child before child is deleted itself: Windows keeps a deleted
    // key until its last handle is closed.
    rook::RegAccessor child;
    ASSERT_TRUE(child.Open(HKEY_LOCAL_MACHINE, m_path + "\\child", false, false));
    EXPECT_TRUE(child.DeleteSubKey("grand"));
  }
  EXPECT_TRUE(reg.DeleteSubKey("child"));
  EXPECT_FALSE(orvotest::RegKeyExists(m_path + "\\child"));
  EXPECT_TRUE(orvotest::RegKeyExists(m_path));
}

TEST_F(RegAccessorTest, OpeningAnOpenAccessorIsAProgrammingError) {
  rook::RegAccessor reg;
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path, true, false));
  // The second macro argument is the condition that must be reported as broken. An accessor has to
  // be closed before it takes another key, whether by Open, Attach or OpenForRead.
  EXPECT_ORVO_ASSERT((void)reg.Open(HKEY_LOCAL_MACHINE, m_path, true, false), "!IsOpen()");
  EXPECT_ORVO_ASSERT(reg.Attach(HKEY_LOCAL_MACHINE), "!IsOpen()");
  // The first key is still held and working.
  EXPECT_TRUE(reg.WriteString("v", "1"));
  EXPECT_EQ("1", orvotest::RegReadString(m_path, "v"));
}

TEST_F(RegAccessorTest, NameBuffersFitTheLongestNamePlusOne) {
  rook::RegAccessor reg;
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path + "\\abcdefgh", true, false));
  reg.Close();
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path + "\\ab", true, false));
  reg.Close();
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path, false, false));
  ASSERT_TRUE(reg.WriteDword("xyz", 1));
  ASSERT_TRUE(reg.WriteDword("x", 1));

  rook::RegSubKeyBase subKeys(reg.Get());
  rook::detail::RegValueBase values(reg.Get());
  // The sizes are the longest name plus its terminator: "abcdefgh" gives 8 + 1 = 9 and "xyz" gives
  // 3 + 1 = 4. The shorter "ab" and "x" must not lower them.
  EXPECT_EQ(9u, subKeys.Size());
  EXPECT_EQ(4u, values.Size());
}

TEST_F(RegAccessorTest, OpenForReadReadsAnExistingKeyOnly) {
  rook::RegAccessor reg;
  // Unlike Open, this call has no argument for creating, so a missing key stays missing.
  EXPECT_FALSE(reg.OpenForRead(HKEY_LOCAL_MACHINE, m_path));
  EXPECT_FALSE(reg.IsOpen());
  EXPECT_FALSE(orvotest::RegKeyExists(m_path));

  const char text[] = "v1";
  SetRaw("Value", REG_SZ, text, sizeof text);
  ASSERT_TRUE(reg.OpenForRead(HKEY_LOCAL_MACHINE, m_path));
  std::string out;
  ASSERT_TRUE(reg.ReadString("Value", out));
  EXPECT_EQ("v1", out);
  // Read access only: writes and deletions are refused.
  EXPECT_FALSE(reg.WriteString("Value", "v2"));
  EXPECT_EQ("v1", orvotest::RegReadString(m_path, "Value"));
  EXPECT_ORVO_ASSERT((void)reg.OpenForRead(HKEY_LOCAL_MACHINE, m_path), "!IsOpen()");
}

TEST_F(RegAccessorTest, SubKeyNamesListsTheDirectChildren) {
  rook::RegAccessor reg;
  // The first entry also makes a grandchild, deep, which must not turn up in the list.
  for (const char* sub : {"\\3.00.12\\deep", "\\Alpha", "\\a-much-longer-name-than-the-rest"}) {
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path + sub, true, false));
    reg.Close();
  }
  std::vector<std::string> names = {"untouched"};
  // The accessor is closed here, so the call fails and the list keeps its old entry.
  EXPECT_FALSE(reg.SubKeyNames(names));
  EXPECT_EQ(std::vector<std::string>{"untouched"}, names);

  ASSERT_TRUE(reg.OpenForRead(HKEY_LOCAL_MACHINE, m_path));
  ASSERT_TRUE(reg.SubKeyNames(names));
  // Sorting frees the test from the order of enumeration. The comparison is by character code:
  // digits come before capitals, and capitals before small letters.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"3.00.12", "Alpha", "a-much-longer-name-than-the-rest"}), names);
  reg.Close();
  ASSERT_TRUE(reg.OpenForRead(HKEY_LOCAL_MACHINE, m_path + "\\Alpha"));
  // names still holds the three names from before. A key without children is a success that
  // empties the list, which sets it apart from a failure.
  ASSERT_TRUE(reg.SubKeyNames(names));
  EXPECT_TRUE(names.empty());
}

TEST_F(RegAccessorTest, DeleteSubKeyTreeTakesEverythingBelow) {
  rook::RegAccessor reg;
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path + "\\tree\\a\\deep", true, false));
  ASSERT_TRUE(reg.WriteString("v", "x"));
  reg.Close();
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path + "\\tree\\b", true, false));
  reg.Close();
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path + "\\kept", true, false));
  reg.Close();

  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path, false, false));
  // Where DeleteSubKey refuses a key that has children, this call removes all levels, here a with
  // deep and its value, and b. The sibling kept shows that it stops at the named key.
  EXPECT_TRUE(reg.DeleteSubKeyTree("tree"));
  EXPECT_FALSE(orvotest::RegKeyExists(m_path + "\\tree"));
  EXPECT_TRUE(orvotest::RegKeyExists(m_path + "\\kept"));
  // Gone already, or never there: done either way; a trailing backslash names the same key.
  EXPECT_TRUE(reg.DeleteSubKeyTree("tree"));
  EXPECT_TRUE(reg.DeleteSubKeyTree("missing\\below"));
  EXPECT_TRUE(reg.DeleteSubKeyTree("kept\\"));
  EXPECT_FALSE(orvotest::RegKeyExists(m_path + "\\kept"));
  // Never the held key itself.
  EXPECT_FALSE(reg.DeleteSubKeyTree(""));
  EXPECT_FALSE(reg.DeleteSubKeyTree("\\"));
  EXPECT_TRUE(orvotest::RegKeyExists(m_path));
}

TEST_F(RegAccessorTest, ReadStringWKeepsWhatTheCodePageCannotSpell) {
  // The three Cyrillic letters have no bytes in a Western code page, so a narrow read could not
  // return this path there.
  const std::wstring path = L"C:\\\x0412\x0435\x0440\\Uninstall.exe";
  HKEY key = nullptr;
  // The values are stored through the wide API, since SetRaw would pass the text through the
  // narrow one.
  ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
  ::RegSetValueExW(key, L"Wide", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
  ::RegSetValueExW(key, L"Unterminated", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(L"%TEMP%\\x"),
                   9 * sizeof(wchar_t));
  ::RegSetValueExW(key, L"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(L"one\0two\0"), 9 * sizeof(wchar_t));
  const DWORD number = 1;
  ::RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  ::RegCloseKey(key);

  rook::RegAccessor reg;
  ASSERT_TRUE(reg.OpenForRead(HKEY_LOCAL_MACHINE, m_path));
  std::wstring out;
  ASSERT_TRUE(reg.ReadStringW(L"Wide", out));
  EXPECT_EQ(path, out);
  ASSERT_TRUE(reg.ReadStringW(L"Unterminated", out));
  EXPECT_EQ(L"%TEMP%\\x", out);
  ASSERT_TRUE(reg.ReadStringW(L"Multi", out));
  EXPECT_EQ(L"one", out);
  // The reads above succeeded and left "one" here, so the marker is set again before the failing
  // reads.
  out = L"untouched";
  EXPECT_FALSE(reg.ReadStringW(L"Number", out));
  EXPECT_FALSE(reg.ReadStringW(L"Missing", out));
  EXPECT_EQ(L"untouched", out);
}

TEST_F(RegAccessorTest, ReadDataGivesTheBytesOfAnyType) {
  // A NUL in the middle and a byte above 0x7F show that the data is not treated as text.
  const std::string binary("a\0b\xFF", 4);
  SetRaw("Binary", REG_BINARY, binary.data(), static_cast<DWORD>(binary.size()));
  SetRaw("Empty", REG_BINARY, nullptr, 0);
  const char text[] = "abc";
  SetRaw("Text", REG_SZ, text, sizeof text);

  rook::RegAccessor reg;
  ASSERT_TRUE(reg.OpenForRead(HKEY_LOCAL_MACHINE, m_path));
  std::vector<BYTE> out;
  ASSERT_TRUE(reg.ReadData("Binary", out));
  EXPECT_EQ(binary, std::string(out.begin(), out.end()));
  ASSERT_TRUE(reg.ReadData("Text", out));
  // The terminator belongs to the stored data, so "abc" comes back as 4 bytes.
  EXPECT_EQ(std::string("abc", 4), std::string(out.begin(), out.end()));
  // A value without data is found and gives an empty vector, while a missing one returns false and
  // leaves the vector alone.
  ASSERT_TRUE(reg.ReadData("Empty", out));
  EXPECT_TRUE(out.empty());
  out = {7};
  EXPECT_FALSE(reg.ReadData("Missing", out));
  EXPECT_EQ(std::vector<BYTE>{7}, out);
}

// The tests run on a 64-bit Windows: the shipped 32-bit build is under WOW64 there, its x86_64 twin is not.
// The default view is the process's own (the 32-bit build's is WOW6432Node); view64 reaches the 64-bit
// one from either.
TEST_F(RegAccessorTest, DefaultViewIsTheProcesssOwnAndView64TheNativeOne) {
  // Pointer size tells the two builds apart. This equals being under WOW64 only because the system
  // is 64-bit; on a 32-bit Windows the next check would fail.
  const bool wow64 = sizeof(void*) == 4;
  EXPECT_EQ(wow64, rook::IsWow64());
  {
    rook::RegAccessor reg;
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path, true, false));
    ASSERT_TRUE(reg.WriteString("Default", "default view"));
  }
  {
    rook::RegAccessor reg;
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, m_path, true, true));
    ASSERT_TRUE(reg.WriteString("View64", "64-bit view"));
  }
  using orvotest::RegView;
  EXPECT_EQ("default view", orvotest::RegReadString(m_path, "Default", wow64 ? RegView::k32Bit : RegView::k64Bit));
  EXPECT_EQ("64-bit view", orvotest::RegReadString(m_path, "View64", RegView::k64Bit));
  // Here the default value is looked for in the view it was not written to, and a missing value
  // reads as "". In the 32-bit build the two writes went to two keys; in the 64-bit build both
  // went to the same 64-bit key, and the 32-bit view has neither.
  EXPECT_EQ("", orvotest::RegReadString(m_path, "Default", wow64 ? RegView::k64Bit : RegView::k32Bit));
  EXPECT_EQ("", orvotest::RegReadString(m_path, "View64", RegView::k32Bit));
  // The 64-bit view's key is this test's too.
  HKEY key = nullptr;
  // RegDeleteTreeA with a null name empties the opened key but leaves the key itself, so that is
  // deleted by name afterwards. The view flag is needed on each call, or a 32-bit process would be
  // sent to its own view.
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
    ::RegDeleteTreeA(key, nullptr);
    ::RegCloseKey(key);
  }
  ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, m_path.c_str(), KEY_WOW64_64KEY, 0);
  ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\OrvoTest", KEY_WOW64_64KEY, 0);
}

}  // namespace
