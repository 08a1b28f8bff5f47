/*
 * Checks that a clock swapped in for the program's own turns long sleeps and waits into short
 * ones, keeps each request in order, and goes away with its scope. The first test reaches it
 * through GetClock; the second calls it directly from four threads.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/QuickClock.h"
#include "system/Clock.h"

using orvotest::QuickClock;
using orvotest::ScopedClock;

TEST(Clock, InstalledClockShortensAndRecordsUntilRestored) {
  QuickClock quick(1000);
  {
    ScopedClock scope(&quick);
    const DWORD before = ::GetTickCount();
    rook::GetClock().Sleep(3000);
    // Nobody signals this event, so the wait can end only by timing out.
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), rook::GetClock().Wait(event, 180000));
    ::CloseHandle(event);
    // The two requests add up to 183000 ms, yet less than 1000 ms may pass.
    EXPECT_LT(::GetTickCount() - before, 1000u);
    ASSERT_EQ(2u, quick.Requests().size());
    EXPECT_FALSE(quick.Requests()[0].isWait);
    EXPECT_EQ(3000u, quick.Requests()[0].ms);
    EXPECT_TRUE(quick.Requests()[1].isWait);
    EXPECT_EQ(180000u, quick.Requests()[1].ms);
  }
  EXPECT_NE(&quick, &rook::GetClock());
}

// The setup program asks from several threads at once (its driver installers' thread sleeps while the
// window thread waits for it): every request is kept.
TEST(Clock, QuickClockKeepsRequestsFromSeveralThreadsAtOnce) {
  QuickClock quick(1000);
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&quick] {
      for (int i = 0; i < kEach; ++i) quick.Sleep(0);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(static_cast<size_t>(kThreads * kEach), quick.Requests().size());
}
