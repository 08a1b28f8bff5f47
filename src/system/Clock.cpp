/*
 * Sleeps and waits go through one unowned pointer that SetClock() swaps without a lock, so an
 * installed clock must stay alive until it is replaced.
 */
#include "system/Clock.h"

namespace rook {
namespace {

class SystemClock final : public Clock {
public:
  void Sleep(DWORD ms) override { ::Sleep(ms); }
  DWORD Wait(HANDLE handle, DWORD ms) override { return ::WaitForSingleObject(handle, ms); }
};

SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;

}  // namespace

Clock& GetClock() { return *g_clock; }

Clock* SetClock(Clock* clock) {
  Clock* old = g_clock;
  g_clock = clock != nullptr ? clock : &g_systemClock;
  return old;
}

}  // namespace rook
