#include "system/Clock.h"

namespace rook {
namespace {

class SystemClock final : public Clock {
public:
  void Sleep(DWORD ms) override { ::Sleep(ms); }
  DWORD Wait(HANDLE handle, DWORD ms) override { return WaitAnswering(handle, ms); }
};

SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;

}  // namespace

Clock& GetClock() { return *g_clock; }

DWORD WaitAnswering(HANDLE handle, DWORD ms) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    // Whatever was sent before the wait began is answered first: the wait wakes only for what comes after.
    MSG msg;
    (void)::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    DWORD left = INFINITE;
    if (ms != INFINITE) {
      const DWORD spent = ::GetTickCount() - start;
      left = spent < ms ? ms - spent : 0;
    }
    const DWORD result = ::MsgWaitForMultipleObjectsEx(1, &handle, left, QS_SENDMESSAGE, 0);
    if (result != WAIT_OBJECT_0 + 1) return result;
  }
}

Clock* SetClock(Clock* clock) {
  Clock* old = g_clock;
  g_clock = clock != nullptr ? clock : &g_systemClock;
  return old;
}

}  // namespace rook
