/*
 * Checks hex digits of a fixed count, narrow text made wide by gs::AnsiToUnicode, and whole
 * strings converted both ways. What a byte above 127 means depends on the system's ANSI code page,
 * so exact results for such text are compared only where that page is 1252.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "system/TextConv.h"

namespace {

TEST(TextConv, ToHexDigitsWritesExactlyCountDigits) {
  struct Case {
    uint32_t value;
    int count;
    const char* expected;
  };
  // Too small a count keeps the low digits, so 0x409 in two digits is "09"; too large a count pads
  // with zeros, so 0 in three digits is "000".
  const std::vector<Case> cases = {
      {0x409, 4, "0409"}, {0x409, 2, "09"}, {0x419, 4, "0419"}, {0xABCDEF12u, 8, "ABCDEF12"},
      {0x1F, 1, "F"},     {0x0, 3, "000"},  {0x12, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    ToHexDigits(c.value, buffer, c.count);
    EXPECT_EQ(c.expected, std::string(buffer, c.count));
    EXPECT_EQ('#', buffer[c.count]);  // no terminator, nothing beyond
  }
}

TEST(TextConv, AnsiToUnicodeConvertsThroughTheCodePage) {
  gs::AnsiToUnicode none(nullptr);
  EXPECT_EQ(nullptr, none.Get());
  EXPECT_EQ(0, none.Length());

  gs::AnsiToUnicode empty("");
  ASSERT_NE(nullptr, empty.Get());
  EXPECT_EQ(std::wstring(), empty.Get());
  // Length includes the terminator: 1 for empty text, 15 for the 14 characters below.
  EXPECT_EQ(1, empty.Length());

  gs::AnsiToUnicode text("Orvo Suite III");
  EXPECT_EQ(std::wstring(L"Orvo Suite III"), text.Get());
  EXPECT_EQ(15, text.Length());

  // Bytes the code page leaves undefined or unpaired lead bytes must not make the conversion fail.
  for (const char* odd : {"\x81\x8D\x8F\x90\x9D", "a\x81", "\xFF\xFE", "\x82"}) {
    gs::AnsiToUnicode conv(odd);
    ASSERT_NE(nullptr, conv.Get());
    EXPECT_GT(conv.Length(), 1);
  }
}

TEST(TextConv, WideAndNarrowStrings) {
  EXPECT_EQ(std::wstring(), ToWideString(std::string()));
  EXPECT_EQ(std::string(), ToAnsiString(std::wstring()));
  EXPECT_EQ(L"C:\\Program Files\\Vintral", ToWideString("C:\\Program Files\\Vintral"));
  EXPECT_EQ("C:\\Program Files\\Vintral", ToAnsiString(L"C:\\Program Files\\Vintral"));
  if (::GetACP() == 1252) {
    EXPECT_EQ(L"caf\x00E9 \x20AC", ToWideString("caf\xE9 \x80"));
    EXPECT_EQ("caf\xE9 \x80", ToAnsiString(L"caf\x00E9 \x20AC"));
    // The literal is in two pieces because b is a hex digit and would otherwise become part of the
    // \x escape.
    EXPECT_EQ("a?b", ToAnsiString(L"a\x4E2D"
                                  L"b"));  // not in the code page: its default character
  }
}

}  // namespace
