// The text of the package's list: a digest and a path per line; a path that could name anything outside the
// package makes the whole list invalid.
#include "engine/PackageList.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestUtil.h"

using namespace orvotest;

namespace {

// Sixty-four hex digits, the 32 bytes of a SHA-256. Its letters are upper case in the first half
// and lower case in the second, so both must be read.
const std::string kDigest = "00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff";

std::string ListOf(const std::string& lines) { return "OrvoPackageList 1\r\n" + lines; }
std::string Line(const std::string& path) { return kDigest + "  " + path + "\r\n"; }

// Paths count as the same file across case and separator: Beta\Setup.ini and Beta/Setup.ini are a
// duplicate, not two entries.
TEST(PackageList, APathThatCouldLeaveThePackageMakesTheListInvalid) {
  const struct {
    const char* name;
    std::string text;
    // Matched as the start of the message only, so the wording after it may vary.
    const wchar_t* why;  // empty: valid
  } cases[] = {
      {"Valid", ListOf(Line("Setup.exe") + Line("Beta\\AppSetup\\Setup.exe")), L""},
      {"ForwardSlashes", ListOf(Line("Beta/AppSetup/Setup.exe")), L""},
      {"UnixLineEnds", "OrvoPackageList 1\n" + kDigest + "  Setup.exe\n", L""},
      {"HeaderOnly", ListOf(""), L""},
      {"Parent", ListOf(Line("Beta\\..\\..\\Windows\\x.dll")), L"line 2 names no file below the package"},
      {"Drive", ListOf(Line("C:\\Windows\\x.dll")), L"line 2 names no file below the package"},
      {"Stream", ListOf(Line("Setup.exe:evil")), L"line 2 names no file below the package"},
      {"LeadingSeparator", ListOf(Line("\\Windows\\x.dll")), L"line 2 names no file below the package"},
      {"Share", ListOf(Line("\\\\server\\share\\x.dll")), L"line 2 names no file below the package"},
      {"EmptyPart", ListOf(Line("Beta\\\\Setup.exe")), L"line 2 names no file below the package"},
      {"TrailingSeparator", ListOf(Line("Beta\\")), L"line 2 names no file below the package"},
      {"Dot", ListOf(Line(".\\Setup.exe")), L"line 2 names no file below the package"},
      {"TwiceInAnotherCase", ListOf(Line("Setup.exe") + Line("SETUP.EXE")), L"line 3 names a file a second time"},
      {"TwiceWithAnotherSeparator", ListOf(Line("Beta\\Setup.ini") + Line("Beta/Setup.ini")),
       L"line 3 names a file a second time"},
      {"ShortDigest", ListOf(kDigest.substr(2) + "  Setup.exe\r\n"), L"line 2 is not a digest and a path"},
      {"OneSpace", ListOf(kDigest + " Setup.exe\r\n"), L"line 2 is not a digest and a path"},
      {"NoPath", ListOf(kDigest + "  \r\n"), L"line 2 is not a digest and a path"},
      {"NotUtf8", ListOf(Line("Setup\xff.exe")), L"line 2 is not a digest and a path"},
      {"OtherHeader", "PackageList 2\r\n" + Line("Setup.exe"), L"it does not begin with"},
      {"Empty", "", L"it is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackageList list;
    std::wstring why;
    const bool valid = list.Parse(c.text, why);
    EXPECT_EQ(std::wstring(c.why).empty(), valid) << Narrow(why);
    if (!valid) {
      EXPECT_EQ(0u, why.find(c.why)) << Narrow(why);
      EXPECT_EQ(0u, list.Size());
    }
  }
}

TEST(PackageList, FindsAPathInAnyCaseAndEitherSeparator) {
  PackageList list;
  std::wstring why;
  // The literal is split after \x9c because a hex escape would run on into the b and e that
  // follow. C3 9C is a capital U with umlaut in UTF-8; the last lookup below asks for the small
  // one.
  ASSERT_TRUE(list.Parse(ListOf(Line("Beta\\AppSetup\\Setup.exe") + Line("LangFiles/\xc3\x9c"
                                                                         "bersicht.ini")),
                         why));
  EXPECT_EQ(2u, list.Size());
  for (const wchar_t* path :
       {L"Beta\\AppSetup\\Setup.exe", L"beta/appsetup/SETUP.EXE", L"LangFiles\\\u00fcbersicht.INI"}) {
    const rook::Sha256Digest* digest = list.Find(path);
    ASSERT_NE(nullptr, digest) << Narrow(path);
    EXPECT_EQ(L"00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF", rook::HexOf(*digest));
  }
  // Find does not resolve or trim a path: the one with .. would lead to the listed file, yet it
  // gets null.
  for (const wchar_t* path : {L"Beta\\AppSetup", L"Beta\\AppSetup\\..\\AppSetup\\Setup.exe",
                              L"\\Beta\\AppSetup\\Setup.exe", L"Beta\\AppSetup\\Setup.exe\\", L""}) {
    EXPECT_EQ(nullptr, list.Find(path)) << Narrow(path);
  }
}

}  // namespace
