/*
 * Follows the helper service from unregistered to available. Running kpIns.exe gives
 * GetKprtExePath its answer, while IsHelperServiceAvailable turns true either right after the
 * installer or, where that does not register the class, only after the service itself has been
 * started often enough.
 */
#include <gtest/gtest.h>

#include "engine/HelperService.h"
#include "engine/ProgramRunner.h"
#include "support/OutsideProgramTest.h"

using namespace orvotest;

TEST_F(OutsideProgramTest, HelperServiceBecomesAvailableOnceItsInstallerRan) {
  DriverPackage package;
  EXPECT_TRUE(GetKprtExePath().empty());
  EXPECT_FALSE(IsHelperServiceAvailable());

  RunProgram(Widen(package.KprtFolder() + "kpIns.exe"), L"", true, false);
  EXPECT_EQ(Widen(package.KprtFolder() + "KprtSvc.exe"), GetKprtExePath());
  EXPECT_TRUE(IsHelperServiceAvailable());
  EXPECT_TRUE(IsHelperServiceAvailable());  // a second client of the same or a new server
}

TEST_F(OutsideProgramTest, LateServiceRegistersOnlyAfterItsLateStarts) {
  DriverPackageOptions options;
  options.kpInsRegistersClass = false;
  // With one late start, the first run of the service below leaves it unavailable and the second
  // makes it available.
  options.serviceLateStarts = 1;
  DriverPackage package(options);
  RunProgram(Widen(package.KprtFolder() + "kpIns.exe"), L"", true, false);
  const std::wstring service = GetKprtExePath();
  ASSERT_FALSE(service.empty());
  EXPECT_FALSE(IsHelperServiceAvailable());

  RunProgram(service, L"", true, false);
  EXPECT_FALSE(IsHelperServiceAvailable());
  RunProgram(service, L"", true, false);
  EXPECT_TRUE(IsHelperServiceAvailable());
  EXPECT_EQ(std::vector<std::string>{"late"}, m_log.Notes("KprtSvc.exe"));
}
