#pragma once
// Every long wait of the program goes through this clock, so that tests can shorten and record them.

#include <windows.h>

namespace rook {

class Clock {
public:
  virtual ~Clock() = default;
  virtual void Sleep(DWORD ms) = 0;
  // WaitForSingleObject with the same result codes; INFINITE waits without limit.
  virtual DWORD Wait(HANDLE handle, DWORD ms) = 0;
};

// The clock in force: the system clock unless a test installed another.
Clock& GetClock();
// Installs a clock (not owned) and returns the previous one; null restores the system clock.
Clock* SetClock(Clock* clock);

// WaitForSingleObject with the same results, for every clock: meanwhile the calling thread answers the
// messages other threads and programs send to its windows (posted ones stay queued for its message loop),
// so that a sender that waits for the answer, such as an installer broadcasting a change to every window,
// is never kept waiting by the thread that waits for it.
DWORD WaitAnswering(HANDLE handle, DWORD ms);

}  // namespace rook
