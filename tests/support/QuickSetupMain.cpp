// Entry point of SetupQuick.exe: the setup program with the quick clock installed first. When the
// environment names ORVO_CLOCK_LOG, every pause and wait asked for is appended to that file. When it sets
// ORVO_FAIL_CHECK_AT_WAIT, the program's first wait (during start-up: on the driver installers' thread or
// on the window thread waiting for it) is a failed check, so a test sees how a failed assertion ends the
// program; the other waits go on meanwhile, so there is one report.
// High contrast counts as on when SystemParametersInfo says so or when the value in which Windows keeps
// the setting (HKEY_CURRENT_USER\Control Panel\Accessibility\HighContrast, "Flags") has
// HCF_HIGHCONTRASTON: Wine's SystemParametersInfo reports it off whatever that value says, and refuses
// SPI_SETHIGHCONTRAST.
#include <windows.h>

#include <atomic>
#include <cwchar>

#include "SetupMain.h"
#include "gui/widget/HighContrast.h"
#include "support/QuickClock.h"
#include "system/Assert.h"

namespace {

bool StoredHighContrastOn() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof(contrast);
  if (::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
      (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0)
    return true;
  wchar_t flags[32] = {};
  DWORD size = sizeof(flags) - sizeof(wchar_t);
  if (::RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Accessibility\\HighContrast", L"Flags", RRF_RT_REG_SZ, nullptr,
                     flags, &size) != ERROR_SUCCESS)
    return false;
  return (std::wcstoul(flags, nullptr, 10) & HCF_HIGHCONTRASTON) != 0;
}

class FailingCheckClock final : public rook::Clock {
public:
  explicit FailingCheckClock(rook::Clock& clock) : m_clock(clock) {}
  void Sleep(DWORD ms) override { m_clock.Sleep(ms); }
  DWORD Wait(HANDLE handle, DWORD ms) override {
    if (!m_failed.exchange(true)) ORVO_ASSERT(!"a check failed on purpose (ORVO_FAIL_CHECK_AT_WAIT)");
    return m_clock.Wait(handle, ms);
  }

private:
  rook::Clock& m_clock;
  std::atomic<bool> m_failed{false};
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  static orvotest::QuickClock clock;
  wchar_t log[MAX_PATH];
  if (::GetEnvironmentVariableW(L"ORVO_CLOCK_LOG", log, MAX_PATH) > 0) clock.SetLogFile(log);
  static FailingCheckClock failing(clock);
  rook::SetClock(::GetEnvironmentVariableW(L"ORVO_FAIL_CHECK_AT_WAIT", log, MAX_PATH) > 0
                     ? static_cast<rook::Clock*>(&failing)
                     : &clock);
  (void)gs::SetHighContrastQuery(&StoredHighContrastOn);
  return SetupMain(instance);
}
