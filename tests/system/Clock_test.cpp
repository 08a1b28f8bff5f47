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

// A window thread waits for a worker that sends to its window and waits for the answer (as an installer's
// broadcast does): the wait answers it, with either clock; a message posted meanwhile stays queued.
TEST(Clock, WaitAnswersWhatIsSentToTheWaitingThreadsWindows) {
  QuickClock quick(1);  // recorded, not shortened: the worker gets its time
  for (rook::Clock* clock : {&rook::GetClock(), static_cast<rook::Clock*>(&quick)}) {
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool answered = false;
    std::thread worker([&] {
      ::PostMessageW(window, WM_USER, 0, 0);
      DWORD_PTR result = 0;
      answered = ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
      ::SetEvent(done);
    });
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), clock->Wait(done, 20000));
    worker.join();
    EXPECT_TRUE(answered);
    MSG msg{};
    EXPECT_TRUE(::PeekMessageW(&msg, window, WM_USER, WM_USER, PM_REMOVE)) << "the posted message was taken";
    ::CloseHandle(done);
    ::DestroyWindow(window);
  }
}
