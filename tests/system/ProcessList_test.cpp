/*
 * Runs the process-listing functions on processes whose identity is known: the test program itself
 * and a SuiteWindow.exe child started for the purpose. The results are compared with ids and paths
 * obtained another way, and a null handle must give an empty name or path.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "support/SuiteAppProcess.h"
#include "support/TestUtil.h"
#include "support/WindowProbe.h"
#include "system/ProcessList.h"
#include "system/ProgramPath.h"

namespace {

TEST(ProcessList, ListsThisProcessAndOneItStarted) {
  orvotest::SuiteAppProcess child;
  // The child must still be running when the list is taken, or its id would be missing from it.
  ASSERT_TRUE(child.Start(orvotest::BinDir() + "SuiteWindow.exe", "/nowindow /linger=30000"));
  const DWORD childId = ::GetProcessId(child.Handle());

  // Windows gives out process ids that are multiples of four and 0xDEAD is odd, so it cannot be
  // mistaken for a running process.
  std::vector<DWORD> ids = {0xDEAD};
  ASSERT_TRUE(rook::ListProcessIds(ids));
  EXPECT_NE(std::find(ids.begin(), ids.end(), ::GetCurrentProcessId()), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), childId), ids.end());
  EXPECT_EQ(std::find(ids.begin(), ids.end(), 0xDEADu), ids.end()) << "the old list is replaced, not added to";
}

TEST(ProcessList, BaseNameIsTheProgramsFileName) {
  const std::string self = GetModulePath();
  EXPECT_EQ(orvotest::Widen(self.substr(self.find_last_of('\\') + 1)), rook::GetProcessBaseName(::GetCurrentProcess()));

  orvotest::SuiteAppProcess child;
  ASSERT_TRUE(child.Start(orvotest::BinDir() + "SuiteWindow.exe", "/nowindow /linger=30000"));
  // Its modules are listed once the system has finished starting it.
  EXPECT_TRUE(orvotest::WaitUntil([&] { return !rook::GetProcessBaseName(child.Handle()).empty(); }));
  EXPECT_EQ(L"SuiteWindow.exe", rook::GetProcessBaseName(child.Handle()));
  // A handle without the right to read the process's modules names nothing.
  EXPECT_EQ(L"", rook::GetProcessBaseName(nullptr));
}

TEST(ProcessList, ImagePathIsTheProgramsFullPath) {
  orvotest::SuiteAppProcess child;
  ASSERT_TRUE(child.Start(orvotest::BinDir() + "SuiteWindow.exe", "/nowindow /linger=30000"));
  // Compared without regard to case, because Windows paths that differ only in case name the same
  // file.
  EXPECT_EQ(::lstrcmpiW(orvotest::Widen(orvotest::BinDir() + "SuiteWindow.exe").c_str(),
                        rook::GetProcessImagePath(child.Handle()).c_str()),
            0);
  EXPECT_EQ(L"", rook::GetProcessImagePath(nullptr));
}

}  // namespace
