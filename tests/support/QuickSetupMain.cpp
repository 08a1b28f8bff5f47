// Entry point of SetupQuick.exe: the setup program with the quick clock installed first. When the
// environment names ORVO_CLOCK_LOG, every pause and wait asked for is appended to that file. When it sets
// ORVO_FAIL_CHECK_AT_WAIT, the program's first wait (during start-up: on the driver installers' thread or
// on the window thread waiting for it) is a failed check, so a test sees how a failed assertion ends the
// program; the other waits go on meanwhile, so there is one report.
// When it names ORVO_CUT_AT, the program ends itself abruptly (TerminateProcess: no destructor, no clean-up,
// exit code kCutExitCode) as it reaches the cut point of that name; ORVO_CUT_LOG names a file to which
// every point reached is appended, one a line. The shipped Setup.exe sets no cut hook at all.
// High contrast counts as on when SystemParametersInfo says so or when the value in which Windows keeps
// the setting (HKEY_CURRENT_USER\Control Panel\Accessibility\HighContrast, "Flags") has
// HCF_HIGHCONTRASTON: Wine's SystemParametersInfo reports it off whatever that value says, and refuses
// SPI_SETHIGHCONTRAST.
#include <windows.h>

#include <atomic>
#include <cwchar>
#include <string>

#include "SetupMain.h"
#include "engine/CutPoint.h"
#include "gui/widget/HighContrast.h"
#include "support/CutTest.h"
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

std::string CutEnvironment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(name, value, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  char narrow[MAX_PATH * 3] = {};
  ::WideCharToMultiByte(CP_UTF8, 0, value, -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

std::string g_cutAt;
std::string g_cutLog;

void CutHere(const std::string& point) {
  if (!g_cutLog.empty()) {
    const HANDLE file = ::CreateFileA(g_cutLog.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const std::string line = point + "\r\n";
      DWORD written = 0;
      ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      ::CloseHandle(file);
    }
  }
  if (point == g_cutAt) ::TerminateProcess(::GetCurrentProcess(), orvotest::kCutExitCode);
}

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
  g_cutAt = CutEnvironment(L"ORVO_CUT_AT");
  g_cutLog = CutEnvironment(L"ORVO_CUT_LOG");
  if (!g_cutAt.empty() || !g_cutLog.empty()) SetCutHook(&CutHere);
  return SetupMain(instance);
}
