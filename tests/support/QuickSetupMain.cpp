// Entry point of SetupQuick.exe: the setup program with the quick clock installed first. When the
// environment names ORVO_CLOCK_LOG, every pause and wait asked for is appended to that file.
#include <windows.h>

#include "SetupMain.h"
#include "support/QuickClock.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  static orvotest::QuickClock clock;
  wchar_t log[MAX_PATH];
  if (::GetEnvironmentVariableW(L"ORVO_CLOCK_LOG", log, MAX_PATH) > 0) clock.SetLogFile(log);
  rook::SetClock(&clock);
  return SetupMain(instance);
}
