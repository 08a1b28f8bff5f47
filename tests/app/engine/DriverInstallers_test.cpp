/*
 * Runs the driver installers and checks, from the log of started programs, which ones ran, in what
 * order, and with which command line and folder. A program that cannot be started is recorded in
 * Failures() and the ones after it still run. The first two tests pass in the folder of a package
 * they build, while the last lets DriverInstallThread find the folder itself.
 */
#include <gtest/gtest.h>

#include "engine/DriverInstallers.h"
#include "engine/HelperService.h"
#include "support/OutsideProgramTest.h"

using namespace orvotest;

TEST_F(OutsideProgramTest, DriverInstallersRunInOrderWithTheirCommandLines) {
  DriverPackage package;
  const std::string& pkg = package.Folder();
  RunDriverInstallers(package.FolderW());

  const auto starts = m_log.Starts();
  ASSERT_EQ(4u, starts.size());
  const std::string drv = pkg + "DrvResource\\";
  // Spacing is compared exactly: two spaces before -i, and one left after the quoted path of
  // kpIns.exe.
  const ScopedToolLog::Start expected[] = {
      {"SetupHelper.exe", "\"" + pkg + "SetupHelper.exe\" " + pkg, NoSlash(pkg)},
      {"InstDrv.exe", "\"" + drv + "VNIO2\\InstDrv.exe\"  -i", drv + "VNIO2"},
      {"InstDrv.exe", "\"" + drv + "VNIO3\\InstDrv.exe\"  -i", drv + "VNIO3"},
      {"kpIns.exe", "\"" + drv + "KPRT\\kpIns.exe\" ", drv + "KPRT"},
  };
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(expected[i].exe, starts[i].exe) << i;
    EXPECT_EQ(expected[i].commandLine, starts[i].commandLine) << i;
    EXPECT_EQ(expected[i].folder, starts[i].folder) << i;
  }
  // The helper got the folder unquoted, spaces and all.
  EXPECT_EQ(std::vector<std::string>{"package=" + pkg}, m_log.Notes("SetupHelper.exe"));
  EXPECT_EQ((std::vector<std::string>{"install", "install"}), m_log.Notes("InstDrv.exe"));
  EXPECT_TRUE(Failures().empty());
  // The whole list is compared, so a wait that is added, dropped, moved or changed in length fails
  // here.
  EXPECT_EQ((std::vector<DWORD>{200, 200, 200, 100, 200}), m_clock.Sleeps());
  EXPECT_EQ(Widen(package.KprtFolder() + "KprtSvc.exe"), GetKprtExePath());
}

TEST_F(OutsideProgramTest, MissingVnio3IsReportedAndTheServiceStillInstalled) {
  DriverPackageOptions options;
  options.withVnio3 = false;
  DriverPackage package(options);
  RunDriverInstallers(package.FolderW());

  ASSERT_EQ(1u, Failures().size());
  EXPECT_EQ(package.FolderW() + L"DrvResource\\VNIO3\\InstDrv.exe", Failures()[0].path);
  EXPECT_NE(0u, Failures()[0].error);
  const auto starts = m_log.Starts();
  // The VNIO3 start that failed is not in the log, and kpIns.exe still follows the one
  // InstDrv.exe.
  ASSERT_EQ(3u, starts.size());
  EXPECT_EQ("SetupHelper.exe", starts[0].exe);
  EXPECT_EQ("InstDrv.exe", starts[1].exe);
  EXPECT_EQ("kpIns.exe", starts[2].exe);
  EXPECT_FALSE(GetKprtExePath().empty());
}

TEST_F(OutsideProgramTest, DriverInstallThreadUsesTheRunningProgramsFolder) {
  EXPECT_EQ(1u, DriverInstallThread(nullptr));
  // The build folder holds SetupHelper.exe but no driver folders: what does not start is reported.
  const auto starts = m_log.Starts();
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ("SetupHelper.exe", starts[0].exe);
  EXPECT_EQ(std::vector<std::string>{"package=" + BinDir()}, m_log.Notes("SetupHelper.exe"));
  // Each of the four programs must either start or be reported, so none is skipped silently.
  EXPECT_EQ(4u, starts.size() + Failures().size());
}
