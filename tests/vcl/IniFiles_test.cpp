/*
 * Writes small ini files into a temporary folder and reads them back through TIniFile, covering
 * defaults, number formats and long values.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TestUtil.h"
#include "vcl/IniFiles.h"

using vcl::TIniFile;

namespace {

TEST(IniFile, ReadsStringsAndIntegersWithDefaults) {
  orvotest::TempDir dir;
  const std::string path = dir.Path() + "version.ini";
  ASSERT_TRUE(orvotest::WriteTextFile(path,
                                      "[common]\r\nversion=3.0.1\r\nlangid=0409\r\n"
                                      "[numbers]\r\ndec=42\r\nneg=-7\r\nhex=$1F\r\nhex0x=0x10\r\nall=$FFFFFFFF\r\n"
                                      "bad=12ab\r\nempty=\r\nhuge=99999999999\r\nspace= 5\r\n"));
  TIniFile ini(orvotest::Widen(path));
  EXPECT_EQ(L"3.0.1", ini.ReadString(L"common", L"version", L"def"));
  EXPECT_EQ(L"def", ini.ReadString(L"common", L"missing", L"def"));
  EXPECT_EQ(L"def", ini.ReadString(L"nosection", L"version", L"def"));

  // The default of -99 differs from each parsed result, so a fallback cannot pass for a parsed
  // number. A value counts only as a whole: 12ab gives the default, not 12, and 99999999999 does
  // not fit 32 bits. $FFFFFFFF does fit and comes out as -1.
  const struct {
    const wchar_t* key;
    int expected;
  } cases[] = {
      {L"dec", 42},  {L"neg", -7},    {L"hex", 31},   {L"hex0x", 16}, {L"all", -1},
      {L"bad", -99}, {L"empty", -99}, {L"huge", -99}, {L"space", 5},  {L"missing", -99},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, ini.ReadInteger(L"numbers", c.key, -99)) << c.key;
  }

  // This file is never created; reading from it yields the defaults.
  TIniFile missing(orvotest::Widen(dir.Path() + "absent.ini"));
  EXPECT_EQ(L"d", missing.ReadString(L"common", L"version", L"d"));
  EXPECT_EQ(3, missing.ReadInteger(L"common", L"langid", 3));
}

TEST(IniFile, ReadsValuesLongerThanTheFirstBuffer) {
  orvotest::TempDir dir;
  const std::string path = dir.Path() + "long.ini";
  // A read cut off at a smaller buffer would return fewer than 3000 characters and fail the
  // comparison.
  const std::string value(3000, 'x');
  ASSERT_TRUE(orvotest::WriteTextFile(path, "[s]\r\nk=" + value + "\r\n"));
  TIniFile ini(orvotest::Widen(path));
  EXPECT_EQ(std::wstring(3000, L'x'), ini.ReadString(L"s", L"k", L""));
}

}  // namespace
