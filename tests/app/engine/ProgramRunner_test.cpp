#include <gtest/gtest.h>

#include "engine/ProgramRunner.h"
#include "support/OutsideProgramTest.h"

using namespace orvotest;

TEST_F(OutsideProgramTest, RunProgramQuotesThePathAndWorksInTheProgramsFolder) {
  DriverPackage package;
  const std::string exe = package.Folder() + "DrvResource\\VNIO2\\InstDrv.exe";
  RunProgram(Widen(exe), L" -i", true, false);

  const auto starts = m_log.Starts();
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ("\"" + exe + "\"  -i", starts[0].commandLine);
  EXPECT_EQ(NoSlash(package.Folder() + "DrvResource\\VNIO2\\"), starts[0].folder);
  EXPECT_EQ(std::vector<std::string>{"install"}, m_log.Notes("InstDrv.exe"));
  EXPECT_EQ(starts[0].folder, CurrentFolder());
  EXPECT_TRUE(Boxes().empty());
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
  EXPECT_EQ(1u, m_log.Starts().size());
  ::Sleep(300);
}

TEST_F(OutsideProgramTest, FailedStartShowsOneErrorBoxAndDoesNotWait) {
  TempDir temp;
  struct Case {
    std::wstring path;
    std::string text;
  } cases[] = {
      {Widen(temp.Path()) + L"missing.exe", "CreateProcess failed (2).\n"},
      {L"", ""},  // the path "EXEPATH" gives when missing: any error code
  };
  for (const auto& c : cases) {
    Boxes().clear();
    m_clock.Clear();
    RunProgram(c.path, L"", true, false);
    ASSERT_EQ(1u, Boxes().size());
    if (!c.text.empty()) {
      EXPECT_EQ(c.text, Boxes()[0].text);
    } else {
      EXPECT_EQ(0u, Boxes()[0].text.rfind("CreateProcess failed (", 0)) << Boxes()[0].text;
      EXPECT_EQ(").\n", Boxes()[0].text.substr(Boxes()[0].text.size() - 3));
    }
    EXPECT_EQ("Error", Boxes()[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_OK), Boxes()[0].type);
    EXPECT_TRUE(m_clock.Requests().empty());
  }
}
