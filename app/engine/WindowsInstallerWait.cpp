#include "engine/WindowsInstallerWait.h"

#include <atomic>

#include "system/Clock.h"
#include "system/LogSink.h"
#include "system/UniqueHandle.h"

namespace {

constexpr wchar_t kInstallerMutex[] = L"Global\\_MSIExecute";

std::atomic<uint32_t> g_msiWaitSeconds{kDefaultMsiWaitSeconds};

std::wstring Seconds(uint32_t seconds) { return std::to_wstring(seconds) + L" s"; }

}  // namespace

void SetMsiWaitSeconds(uint32_t seconds) {
  g_msiWaitSeconds.store(seconds < kLargestMsiWaitSeconds ? seconds : kLargestMsiWaitSeconds);
}

uint32_t MsiWaitSeconds() { return g_msiWaitSeconds.load(); }

bool WaitForWindowsInstaller(const std::wstring& forWhat) {
  // Release is asked for as well: a mutex this thread takes to see that it is free must be given back at
  // once, or the setup about to start would wait for us.
  const rook::ScopedHandle mutex(::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kInstallerMutex));
  if (!mutex) {
    const DWORD error = ::GetLastError();
    // Not there: no installation runs. Not ours to open: whether one runs cannot be told, so none is waited for.
    if (error != ERROR_FILE_NOT_FOUND) {
      rook::Log(L"Windows Installer's mutex could not be opened (system error " + std::to_wstring(error) +
                L"); not waited for: " + forWhat);
    }
    return true;
  }
  DWORD state = ::WaitForSingleObject(mutex.Get(), 0);
  const bool waited = state == WAIT_TIMEOUT;
  const uint32_t limit = MsiWaitSeconds();
  const ULONGLONG start = ::GetTickCount64();
  if (waited) {
    rook::Log(L"Windows Installer is busy with another installation (Global\\_MSIExecute is held): waiting up to " +
              Seconds(limit) + L" (/msiwait=) before " + forWhat);
    state = rook::GetClock().Wait(mutex.Get(), limit * 1000u);
  }
  if (state == WAIT_OBJECT_0 || state == WAIT_ABANDONED) {
    ::ReleaseMutex(mutex.Get());
    if (waited) {
      rook::Log(L"Windows Installer is free after " + std::to_wstring(::GetTickCount64() - start) +
                L" ms of waiting: " + forWhat + L" starts");
    }
    return true;
  }
  if (state == WAIT_TIMEOUT) {
    rook::Log(L"Windows Installer is still busy with another installation after " + Seconds(limit) +
              L" (/msiwait=): not started, the run stops with 1618: " + forWhat);
    return false;
  }
  rook::Log(L"Windows Installer's mutex could not be waited for (system error " + std::to_wstring(::GetLastError()) +
            L"); not waited for: " + forWhat);
  return true;
}

SetupResult RunWhenWindowsInstallerIsFree(const std::wstring& program,
                                          const std::function<SetupResult(DWORD& exitCode)>& run) {
  for (int retry = 0;; ++retry) {
    if (!WaitForWindowsInstaller(program)) return kSetupInstallerBusy;
    DWORD exitCode = 0;
    const SetupResult result = run(exitCode);
    if (result != kSetupDone || exitCode != kExitInstallInProgress) return result;
    if (retry == kInstallInProgressRetries) {
      rook::Log(L"Ended with 1618 again after " + std::to_wstring(kInstallInProgressRetries) +
                L" retries: another installation keeps Windows Installer busy; the run stops with 1618: " + program);
      return kSetupInstallerBusy;
    }
    rook::Log(
        L"Ended with 1618 (another installation is in progress): started again once Windows Installer is "
        L"free, retry " +
        std::to_wstring(retry + 1) + L" of " + std::to_wstring(kInstallInProgressRetries) + L": " + program);
  }
}
