/*
 * Checks how RunProgram starts a program: its command line and folder, its waiting, and its report
 * of a failed start. The started programs leave their starts and notes in m_log, the pauses and
 * waits asked for are read from m_clock, and failed starts are collected in Failures().
 */
#include <gtest/gtest.h>

#include "engine/ProgramRunner.h"
#include "support/OutsideProgramTest.h"

using namespace orvotest;

TEST_F(OutsideProgramTest, RunProgramQuotesThePathAndWorksInTheProgramsFolder) {
  DriverPackage package;
  const std::string exe = package.Folder() + "DrvResource\\VNIO2\\InstDrv.exe";
  const std::string before = CurrentFolder();
  RunProgram(Widen(exe), L" -i", true, false);

  const auto starts = m_log.Starts();
  ASSERT_EQ(1u, starts.size());
  // Two spaces: one is put in after the quoted path, the other belongs to the argument " -i".
  EXPECT_EQ("\"" + exe + "\"  -i", starts[0].commandLine);
  EXPECT_EQ(NoSlash(package.Folder() + "DrvResource\\VNIO2\\"), starts[0].folder);
  EXPECT_EQ(std::vector<std::string>{"install"}, m_log.Notes("InstDrv.exe"));
  // The child got its folder; this process's current folder, where libraries could be looked for, stays.
  EXPECT_EQ(before, CurrentFolder());
  EXPECT_TRUE(Failures().empty());
  // The pause after the start, then a wait without limit.
  ASSERT_EQ(2u, m_clock.Requests().size());
  EXPECT_FALSE(m_clock.Requests()[0].isWait);
  EXPECT_EQ(200u, m_clock.Requests()[0].ms);
  EXPECT_TRUE(m_clock.Requests()[1].isWait);
  EXPECT_EQ(INFINITE, m_clock.Requests()[1].ms);
}

TEST_F(OutsideProgramTest, RunProgramWithoutWaitOnlyPauses) {
  DriverPackage package;
  const std::string exe = package.Folder() + "SetupHelper.exe";
  RunProgram(Widen(exe), L"x", false, true);
  ASSERT_EQ(1u, m_clock.Requests().size());
  EXPECT_FALSE(m_clock.Requests()[0].isWait);
  // Let it end before its folder goes.
  for (int i = 0; i < 200 && m_log.Starts().empty(); ++i) ::Sleep(50);
  // Nothing waited for the child, so its start is polled for, up to 200 times 50 ms, or 10
  // seconds.
  EXPECT_EQ(1u, m_log.Starts().size());
  ::Sleep(300);
}

TEST_F(OutsideProgramTest, FailedStartIsReportedOnceAndNotWaitedFor) {
  TempDir temp;
  struct Case {
    std::wstring path;
    DWORD error;  // 0: any
  } cases[] = {
      {Widen(temp.Path()) + L"missing.exe", ERROR_FILE_NOT_FOUND}, {L"", 0},  // the path "EXEPATH" gives when missing
  };
  for (const auto& c : cases) {
    // Both records are emptied so that the counts below belong to this case alone.
    Failures().clear();
    m_clock.Clear();
    RunProgram(c.path, L"", true, false);
    ASSERT_EQ(1u, Failures().size());
    EXPECT_EQ(c.path, Failures()[0].path);
    if (c.error != 0) {
      EXPECT_EQ(c.error, Failures()[0].error);
    }
    // Even the empty path, whose exact error is left open, must come with an error code.
    EXPECT_NE(0u, Failures()[0].error);
    EXPECT_TRUE(m_clock.Requests().empty());
  }
}
