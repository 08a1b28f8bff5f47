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

}  // namespace rook
