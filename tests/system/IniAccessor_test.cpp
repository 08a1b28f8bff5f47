/*
 * Checks two ways of reading INI text against files written on the spot: gs::IniAccessor, which is
 * opened on a path and grows its buffer to fit what it reads, and the free function
 * ReadIniStringW, which takes the path on each call. The fixture writes a file into its own
 * temporary folder, a test reads it back and compares the text, and often the buffer size too. An
 * accessor must be closed before it is opened again, and its buffer keeps its grown size between
 * reads. Lists of names come back as one string with embedded zeros, which SplitNames takes apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AssertThrower.h"
#include "support/TestUtil.h"
#include "system/IniAccess.h"

namespace {

// The names of a list read, split at its zeros.
std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < list.size()) {
    const size_t end = list.find('\0', start);
    const size_t stop = end == std::string::npos ? list.size() : end;
    // Empty pieces are dropped, so closing zeros add no name: "a\0bb\0\0" gives a and bb. A last
    // name without a zero still counts, as stop is then the list's end.
    if (stop > start) names.push_back(list.substr(start, stop - start));
    start = stop + 1;
  }
  return names;
}

class IniAccessorTest : public ::testing::Test {
protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = m_dir.Path() + name;
    // EXPECT, since gtest's ASSERT macros return without a value and cannot stand in a function
    // that returns a string.
    EXPECT_TRUE(orvotest::WriteTextFile(path, text));
    return path;
  }
  orvotest::TempDir m_dir;
};

TEST_F(IniAccessorTest, ValuesUpToTheLargestBufferReadWhole) {
  // 127 characters and their closing zero fill the starting 128 exactly, so 126 to 128 straddle
  // the first growth; 65535 and its zero fill the largest buffer, 65536.
  const std::vector<size_t> lengths = {0, 1, 126, 127, 128, 255, 1000, 5000, 65535};
  std::string text = "[s]\r\n";
  for (size_t n : lengths) text += "k" + std::to_string(n) + "=" + std::string(n, 'v') + "\r\n";
  const std::string path = Write("long.ini", text);

  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    // A new accessor for each length, so that each read starts from 128 and not from a buffer an
    // earlier length has grown.
    gs::IniAccessor ini;
    ASSERT_TRUE(ini.Open(path));
    EXPECT_EQ(128u, ini.BufferSize());
    std::string out = "old";
    ini.ReadString("s", ("k" + std::to_string(n)).c_str(), "def", out);
    EXPECT_EQ(std::string(n, 'v'), out);
  }
}

// A planted file cannot make the reader grow its buffer to the size of its text: values and lists of names
// are cut at 65535 characters, the buffer stays at 64 KB.
TEST_F(IniAccessorTest, ALongerValueOrListIsCutAtTheLargestBuffer) {
  std::string names;
  // Stops after 8426 names. Without "=1" and the line ends they still take 74724 characters with
  // their zeros, more than the largest buffer holds.
  for (int i = 0; names.size() < 100000; ++i) names += "name" + std::to_string(i) + "=1\r\n";
  const std::string path = Write("huge.ini", "[s]\r\nk=" + std::string(200000, 'v') + "\r\n[many]\r\n" + names);
  gs::IniAccessor ini;
  ASSERT_TRUE(ini.Open(path));
  std::string out;
  ini.ReadString("s", "k", "", out);
  EXPECT_EQ(std::string(65535, 'v'), out);
  EXPECT_EQ(65536u, ini.BufferSize());
  ini.ReadString("many", nullptr, "", out);
  EXPECT_LT(out.size(), 65536u);
  // The length 12 is given because a string built from the literal alone would end at its first
  // zero.
  EXPECT_EQ(0, out.compare(0, 12, std::string("name0\0name1\0", 12)));
  EXPECT_EQ(65536u, ini.BufferSize());
}

TEST_F(IniAccessorTest, ThousandCharactersCompleteAtTheFourthSize) {
  const std::string value(1000, 'x');
  const std::string path = Write("k.ini", "[s]\r\nk=" + value + "\r\n");
  gs::IniAccessor ini;
  ASSERT_TRUE(ini.Open(path));
  std::string out;
  ini.ReadString("s", "k", "", out);
  EXPECT_EQ(value, out);
  EXPECT_EQ(1024u, ini.BufferSize());  // 128, 256, 512, 1024
}

TEST_F(IniAccessorTest, NullKeyOrSectionReadsEveryName) {
  std::string text = "[first]\r\na=1\r\nbb=2\r\nccc=3\r\n[second]\r\n";
  std::vector<std::string> many;
  // With their zeros the names take 10 * 6 + 50 * 7 = 410 characters, so the starting 128 cannot
  // hold them.
  for (int i = 0; i < 60; ++i) {
    many.push_back("name" + std::to_string(i));
    text += many.back() + "=x\r\n";
  }
  const std::string path = Write("list.ini", text);

  gs::IniAccessor ini;
  ASSERT_TRUE(ini.Open(path));
  std::string out;
  ini.ReadString("first", nullptr, "", out);
  EXPECT_EQ((std::vector<std::string>{"a", "bb", "ccc"}), SplitNames(out));
  // Long enough to grow the buffer: the list's double zero must be allowed for.
  ini.ReadString("second", nullptr, "", out);
  EXPECT_EQ(many, SplitNames(out));
  ini.ReadString(nullptr, nullptr, "", out);
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), SplitNames(out));
}

TEST_F(IniAccessorTest, MissingOrUnreadableFileGivesTheDefault) {
  const std::string folderAsFile = m_dir.Path() + "folder.ini";
  orvotest::MakeFolders(folderAsFile);
  for (const std::string& path : {m_dir.Path() + "missing.ini", folderAsFile, std::string("Q:\\no\\such.ini")}) {
    SCOPED_TRACE(path);
    gs::IniAccessor ini;
    // Open succeeds even where nothing can be read; the failure shows only in the defaults the
    // reads return.
    ASSERT_TRUE(ini.Open(path));
    std::string out = "old";
    ini.ReadString("s", "k", "fallback", out);
    EXPECT_EQ("fallback", out);
    // A null default counts as empty text, and it replaces the "fallback" left in out.
    ini.ReadString("s", "k", nullptr, out);
    EXPECT_EQ("", out);
    EXPECT_EQ(-5, ini.ReadInt("s", "k", -5));
  }
}

TEST_F(IniAccessorTest, ReadIntTakesDecimalTextOrTheDefault) {
  const std::string path = Write("int.ini", "[s]\r\npos=42\r\nneg=-7\r\nword=abc\r\n");
  gs::IniAccessor ini;
  ASSERT_TRUE(ini.Open(path));
  EXPECT_EQ(42, ini.ReadInt("s", "pos", 9));
  EXPECT_EQ(-7, ini.ReadInt("s", "neg", 9));
  // A key that exists but holds no number gives 0; the default is kept for a missing key or
  // section.
  EXPECT_EQ(0, ini.ReadInt("s", "word", 9));
  EXPECT_EQ(9, ini.ReadInt("s", "missing", 9));
  EXPECT_EQ(9, ini.ReadInt("other", "pos", 9));
}

TEST_F(IniAccessorTest, CloseForgetsAndAllowsReopen) {
  const std::string path = Write("a.ini", "[s]\r\nk=one\r\n");
  gs::IniAccessor ini;
  ASSERT_TRUE(ini.Open(path));
  // The refused call leaves the accessor open on the first file, so Close is still needed.
  EXPECT_ORVO_ASSERT(ini.Open(path), "!IsOpen()");
  ini.Close();
  EXPECT_FALSE(ini.IsOpen());
  EXPECT_EQ(0u, ini.BufferSize());

  const std::string other = Write("b.ini", "[s]\r\nk=two\r\n");
  ASSERT_TRUE(ini.Open(other));
  std::string out;
  ini.ReadString("s", "k", "", out);
  EXPECT_EQ("two", out);
}

TEST_F(IniAccessorTest, WideReadCutsAt4095Characters) {
  const std::wstring value(5000, L'w');
  const std::string path = Write("w.ini", "[s]\r\nlong=" + std::string(5000, 'w') + "\r\nshort=abc\r\n");
  const std::wstring file = orvotest::Widen(path);
  // 4095 characters and a closing zero make 4096: this read has a fixed limit, where the accessor
  // would have grown to take all 5000.
  EXPECT_EQ(value.substr(0, 4095), ReadIniStringW(file, L"s", L"long", L""));
  EXPECT_EQ(L"abc", ReadIniStringW(file, L"s", L"short", L""));
  EXPECT_EQ(L"def", ReadIniStringW(file, L"s", L"missing", L"def"));
  EXPECT_EQ(L"def", ReadIniStringW(m_dir.PathW() + L"missing.ini", L"s", L"k", L"def"));
}

TEST_F(IniAccessorTest, WideReadOfAUtf16FileKeepsEveryCharacter) {
  // Cyrillic and CJK: text no Western code page can carry through a narrow read.
  const std::wstring value = L"\x041F\x0440\x0438\x0432\x0435\x0442 \x4E2D\x6587";
  const std::string path = m_dir.Path() + "u.ini";
  ASSERT_TRUE(orvotest::WriteUtf16File(path, L"[Text]\r\nhello=" + value + L"\r\n"));
  EXPECT_EQ(value, ReadIniStringW(orvotest::Widen(path), L"Text", L"hello", L""));
}

}  // namespace
