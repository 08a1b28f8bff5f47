// Whole runs into an install folder someone else prepared: a folder others can change, named by /dir= or by
// a /loadinf= file's Dir=, is refused before anything is installed or changed in it.
#include <gtest/gtest.h>
#include <aclapi.h>

#include "engine/RegUnInstall.h"
#include "support/RunLogFile.h"
#include "support/SetupProgramTest.h"
#include "support/TestUtil.h"

using namespace orvotest;

namespace {

constexpr DWORD kRunMs = 120000;

// Everyone may change the folder (made when missing): what Wine keeps too, in the Unix mode bits. False when
// no such rule shows afterwards.
bool OpenToEveryone(const std::string& folder) {
  ::CreateDirectoryA(folder.c_str(), nullptr);
  return GrantEveryoneEverything(folder) && EveryoneMayAddEntries(folder);
}

class InstallFolderRefusal : public SetupProgramTest,
                             public ::testing::WithParamInterface<std::pair<const char*, bool>> {
protected:
  void TearDown() override {
    RemoveTree(m_drive);
    SetupProgramTest::TearDown();
  }
  // A folder a user made directly on drive C: (and so may change), for the suite.
  const std::string m_drive = "C:\\Orvo Suite III " + std::to_string(::GetCurrentProcessId());
};

}  // namespace

TEST_P(InstallFolderRefusal, AFolderOthersCanChangeIsRefusedBeforeAnyChange) {
  const bool fromSelectionFile = GetParam().second;
  MakeSuitePackage();
  if (!OpenToEveryone(m_drive)) GTEST_SKIP() << "this file system keeps no rule that lets everyone write";
  ASSERT_TRUE(WriteTextFile(m_drive + "\\notes.txt", "the user's own"));
  std::string args = "-s -a \"/dir=" + m_drive + "\"";
  TempDir temp;
  if (fromSelectionFile) {
    ASSERT_TRUE(WriteTextFile(temp.Path() + "orvo.ini", "[Selection]\r\nApps=Alpha\r\nDir=" + m_drive + "\r\n"));
    args = "-s \"/loadinf=" + temp.Path() + "orvo.ini\"";
  }
  SetupRun run;
  ASSERT_TRUE(run.Start(Package().SetupExe(), args));
  EXPECT_EQ(1603, run.WaitForExit(kRunMs));
  const RunLogFile log = FindRunLog(run.Pid());
  EXPECT_TRUE(log.Has("Install folder refused: " + m_drive + " lets others than administrators")) << log.All();
  EXPECT_TRUE(log.Has("Run stopped before any change: the install folder")) << log.All();
  EXPECT_TRUE(SetupsRun().empty());
  EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
  EXPECT_FALSE(FileExists(SuiteDataFolder() + "lock")) << "no restart asked for a run that changed nothing";
  EXPECT_EQ("the user's own", ReadTextFile(m_drive + "\\notes.txt"));
  EXPECT_TRUE(EveryoneMayAddEntries(m_drive)) << "its rules were left as they were";
}

INSTANTIATE_TEST_SUITE_P(InstallFolderRefusal, InstallFolderRefusal,
                         ::testing::Values(std::make_pair("Dir", false), std::make_pair("LoadInf", true)),
                         [](const ::testing::TestParamInfo<std::pair<const char*, bool>>& named) {
                           return std::string(named.param.first);
                         });
