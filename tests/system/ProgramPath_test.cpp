/*
 * Checks how a path is cut down to its folder and how the running program finds its own path and
 * folder, in narrow and wide text. The long-path test runs a copy of this program from a deep
 * folder and learns from its exit code whether the checks passed there.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "support/TestUtil.h"
#include "system/ProgramPath.h"

namespace {

TEST(ProgramPath, GetFolderOfPathKeepsTheLastBackslash) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\pkg\\Setup.exe", "C:\\pkg\\"},
      {"C:\\pkg\\sub\\", "C:\\pkg\\sub\\"},
      {"C:\\Setup.exe", "C:\\"},
      {"Setup.exe", ""},
      {"C:Setup.exe", ""},
      {"\\\\server\\share\\a.ini", "\\\\server\\share\\"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, GetFolderOfPath(c.first)) << c.first;
}

TEST(ProgramPath, GetModulePathIsTheRunningProgram) {
  std::vector<char> full(32768);
  const DWORD length = ::GetModuleFileNameA(nullptr, full.data(), static_cast<DWORD>(full.size()));
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(full.data(), length), GetModulePath());
}

TEST(ProgramPath, GetModulePathGrowsPastItsFirstBuffer) {
  // This very program, copied under a folder path long enough to need several buffer sizes, checks
  // itself there with the tests around this one.
  orvotest::TempDir dir;
  // Each round adds 20 characters, so a shorter start ends between 200 and 219, and the 19 of the
  // file name keep the path below MAX_PATH (260).
  std::string folder = dir.Path();
  while (folder.size() < 200) folder += "deeper_folder_level\\";
  orvotest::MakeFolders(folder);
  const std::string copy = folder + "ProgramPathCopy.exe";
  ASSERT_TRUE(orvotest::CopyFileTo(GetModulePath(), copy));
  ASSERT_GT(copy.size(), 128u);
  // The filter leaves this test out, or every copy would start another one.
  EXPECT_EQ(
      0,
      orvotest::RunAndWait(
          copy, "--gtest_filter=ProgramPath.GetModulePathIsTheRunningProgram:ProgramPath.FolderIsWhereTheProgramLies"));
}

TEST(ProgramPath, FolderIsWhereTheProgramLies) {
  EXPECT_EQ(orvotest::BinDir(), GetProgramFolder());
  EXPECT_EQ(orvotest::BinDirW(), GetProgramFolderW());
  EXPECT_EQ(orvotest::Widen(GetModulePath()), GetModulePathW());
}

}  // namespace
