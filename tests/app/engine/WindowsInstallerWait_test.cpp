// The wait for Windows Installer before an application's setup, against a real holder of its global
// mutex (the substitute MsiBusy.exe, another process as the installer service is), through the quick clock.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "engine/WindowsInstallerWait.h"
#include "support/OtherInstallation.h"
#include "support/QuickClock.h"
#include "support/TestUtil.h"

using namespace orvotest;

namespace {

class WindowsInstallerWait : public ::testing::Test {
protected:
  void SetUp() override { SetMsiWaitSeconds(kDefaultMsiWaitSeconds); }
  void TearDown() override { SetMsiWaitSeconds(kDefaultMsiWaitSeconds); }
  std::vector<QuickClock::Request> Waits() const {
    std::vector<QuickClock::Request> waits;
    for (const QuickClock::Request& r : m_clock.Requests()) {
      if (r.isWait) waits.push_back(r);
    }
    return waits;
  }
  QuickClock m_clock;
  ScopedClock m_scope{&m_clock};
};

TEST_F(WindowsInstallerWait, AFreeInstallerIsNotWaitedFor) {
  EXPECT_TRUE(WaitForWindowsInstaller(L"Setup.exe"));
  EXPECT_TRUE(Waits().empty());
  // Taken to look and given back: a second look, and an installer's own, find it free.
  EXPECT_TRUE(WaitForWindowsInstaller(L"Setup.exe"));
}

TEST_F(WindowsInstallerWait, AHeldMutexIsWaitedForUpToTheLimit) {
  const struct {
    const char* hold;
    uint32_t limitSeconds;
    bool free;
  } rows[] = {
      // Released after 300 ms: well within the longest limit (86.4 s on the quick clock).
      {"300", kLargestMsiWaitSeconds, true},
      // Never released: the limit (5 ms on the quick clock) runs out.
      {"forever", 5, false},
      // No wait at all: held means busy at once.
      {"forever", 0, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.hold << " against " << row.limitSeconds << " s");
    m_clock.Clear();
    SetMsiWaitSeconds(row.limitSeconds);
    OtherInstallation holder(row.hold);
    ASSERT_TRUE(holder.Holds());
    EXPECT_EQ(row.free, WaitForWindowsInstaller(L"Setup.exe"));
    const std::vector<QuickClock::Request> waits = Waits();
    ASSERT_EQ(1u, waits.size());
    EXPECT_EQ(row.limitSeconds * 1000u, waits[0].ms);
  }
}

TEST_F(WindowsInstallerWait, ASetupEndingWith1618IsStartedAgainAtMostTwice) {
  const struct {
    std::vector<DWORD> exitCodes;  // of the runs in turn
    SetupResult started;           // what each run itself reports
    size_t runs;
    SetupResult result;
  } rows[] = {
      {{0}, kSetupDone, 1, kSetupDone},
      {{3010}, kSetupDone, 1, kSetupDone},
      {{1618, 0}, kSetupDone, 2, kSetupDone},
      {{1618, 1618, 0}, kSetupDone, 3, kSetupDone},
      {{1618, 1618, 1618, 0}, kSetupDone, 3, kSetupInstallerBusy},
      // A program that could not be started is no busy installer: not tried again.
      {{1618}, kSetupNotStarted, 1, kSetupNotStarted},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "runs " << testing::PrintToString(row.exitCodes));
    size_t runs = 0;
    const SetupResult result = RunWhenWindowsInstallerIsFree(L"Setup.exe", [&](DWORD& exitCode) {
      exitCode = row.exitCodes[runs++];
      return row.started;
    });
    EXPECT_EQ(row.runs, runs);
    EXPECT_EQ(row.result, result);
  }
}

TEST_F(WindowsInstallerWait, ASetupIsNotStartedWhileTheInstallerStaysBusy) {
  SetMsiWaitSeconds(1);
  OtherInstallation holder("forever");
  ASSERT_TRUE(holder.Holds());
  int runs = 0;
  EXPECT_EQ(kSetupInstallerBusy, RunWhenWindowsInstallerIsFree(L"Setup.exe", [&](DWORD& exitCode) {
              ++runs;
              exitCode = 0;
              return kSetupDone;
            }));
  EXPECT_EQ(0, runs);
}

}  // namespace
