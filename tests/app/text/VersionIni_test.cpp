#include <gtest/gtest.h>

#include <string>

#include "support/TestUtil.h"
#include "text/VersionIni.h"

namespace {

class VersionIniTest : public ::testing::Test {
protected:
  void WriteVersionIni(const std::string& text) {
    ASSERT_TRUE(orvotest::WriteTextFile(m_dir.Path() + "version.ini", text));
  }
  orvotest::TempDir m_dir;
};

TEST_F(VersionIniTest, ReadsSectionKeyWithOrWithoutTrailingBackslash) {
  WriteVersionIni("[common]\r\nversion=3.0.12\r\nlangid=0419\r\n");
  const std::wstring folder = m_dir.PathW();
  EXPECT_EQ(L"3.0.12", ReadVersionIniFrom(folder, L"common", L"version"));
  EXPECT_EQ(L"0419", ReadVersionIniFrom(folder.substr(0, folder.size() - 1), L"common", L"langid"));
}

TEST_F(VersionIniTest, MissingFileSectionOrKeyGiveEmpty) {
  EXPECT_EQ(L"", ReadVersionIniFrom(m_dir.PathW(), L"common", L"version"));
  WriteVersionIni("[common]\r\nversion=3.0.12\r\nempty=\r\n");
  EXPECT_EQ(L"", ReadVersionIniFrom(m_dir.PathW(), L"other", L"version"));
  EXPECT_EQ(L"", ReadVersionIniFrom(m_dir.PathW(), L"common", L"langid"));
  EXPECT_EQ(L"", ReadVersionIniFrom(m_dir.PathW(), L"common", L"empty"));
}

TEST_F(VersionIniTest, LongAndNonAnsiValuesComeBackWhole) {
  const std::wstring longValue(20000, L'9');
  const std::wstring cyrillic = L"\x0412\x0435\x0440\x0441\x0438\x044F 3";
  ASSERT_TRUE(orvotest::WriteUtf16File(m_dir.Path() + "version.ini",
                                       L"[common]\r\nversion=" + longValue + L"\r\nname=" + cyrillic + L"\r\n"));
  EXPECT_EQ(longValue, ReadVersionIniFrom(m_dir.PathW(), L"common", L"version"));
  EXPECT_EQ(cyrillic, ReadVersionIniFrom(m_dir.PathW(), L"common", L"name"));
}

// Runs inside a copy of this program (see below): the value the copy must read from its own folder.
TEST(VersionIni, CopyReadsItsOwnFolder) {
  // Bracketed, so an expected empty text is still a set variable.
  char expected[256] = {};
  const DWORD length = ::GetEnvironmentVariableA("ORVO_EXPECT_VERSION", expected, sizeof expected);
  if (length < 2 || length >= sizeof expected) GTEST_SKIP() << "only inside the copy";
  EXPECT_EQ(orvotest::Widen(std::string(expected + 1, length - 2)), ReadVersionIni(L"common", L"version"));
}

// The shared build folder must stay untouched, so this program is copied beside a version.ini of its own
// (and into a folder without one) and checks itself there.
TEST(VersionIni, ReadsBesideTheRunningProgram) {
  orvotest::TempDir with;
  orvotest::TempDir without;
  ASSERT_TRUE(orvotest::WriteTextFile(with.Path() + "version.ini", "[common]\r\nversion=3.1.4\r\n"));
  char self[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  struct Case {
    std::string folder;
    const char* expected;
  };
  for (const Case& c : {Case{with.Path(), "3.1.4"}, Case{without.Path(), ""}}) {
    SCOPED_TRACE(c.folder);
    const std::string copy = c.folder + "VersionIniCopy.exe";
    ASSERT_TRUE(orvotest::CopyFileTo(self, copy));
    ::SetEnvironmentVariableA("ORVO_EXPECT_VERSION", ("[" + std::string(c.expected) + "]").c_str());
    EXPECT_EQ(0, orvotest::RunAndWait(copy, "--gtest_filter=VersionIni.CopyReadsItsOwnFolder"));
    ::SetEnvironmentVariableA("ORVO_EXPECT_VERSION", nullptr);
  }
}

}  // namespace
