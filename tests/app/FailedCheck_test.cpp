// A failed check (an assertion) ends the program as an unexpected error does: exit code 1603 and the log's
// last line "Exit code 1603: ...", with its report in the log; with the window its box comes first.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/RunLogFile.h"
#include "support/SetupProgramTest.h"
#include "support/SuiteAppProcess.h"

using namespace orvotest;

namespace {

struct Case {
  const char* name;
  const char* args;
  bool box;  // the window's "Assertion failed" box is shown (and answered) before the end
};

const Case kCases[] = {
    {"Silent", "-s -a", false},
    {"Window", "", true},
};

class FailedCheck : public SetupProgramTest, public ::testing::WithParamInterface<Case> {};

TEST_P(FailedCheck, EndsWith1603AndItsLogLine) {
  const Case& c = GetParam();
  MakePackage().AddStandardApps();
  ScopedEnvVar fail("ORVO_FAIL_CHECK_AT_WAIT", "1");
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(Package().SetupExe(), c.args));
  EXPECT_EQ(1603, run.WaitForExit(60000));

  const std::vector<SeenBox> boxes = run.Boxes();
  if (c.box) {
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"Assertion failed", boxes[0].title);
  } else {
    EXPECT_TRUE(boxes.empty());
  }
  const RunLogFile log = FindRunLog(run.Pid());
  ASSERT_FALSE(log.lines.empty()) << "no log of process " << run.Pid();
  EXPECT_TRUE(log.Has("Assertion failed: ")) << log.All();
  EXPECT_EQ("Exit code 1603: an unexpected error ended the program", log.lines.back()) << log.All();
}

INSTANTIATE_TEST_SUITE_P(FailedCheck, FailedCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& tested) { return std::string(tested.param.name); });

}  // namespace
