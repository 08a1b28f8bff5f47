// Substitute for another installation in progress: holds Windows Installer's global mutex
// "Global\_MSIExecute", as the installer service does while it installs.
//   MsiBusy.exe <ms>       holds it for ms milliseconds, then releases it and ends with 0
//   MsiBusy.exe forever    holds it until the process is ended
// Ends with 1 when the mutex exists already (another holder) or cannot be made.
#include <windows.h>
// windows.h first
#include <shellapi.h>

#include <cwchar>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int count = 0;
  LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  const std::wstring hold = args != nullptr && count > 1 ? args[1] : L"forever";
  ::LocalFree(args);
  const DWORD ms = hold == L"forever" ? INFINITE : static_cast<DWORD>(std::wcstoul(hold.c_str(), nullptr, 10));
  const HANDLE mutex = ::CreateMutexW(nullptr, TRUE, L"Global\\_MSIExecute");
  if (mutex == nullptr || ::GetLastError() == ERROR_ALREADY_EXISTS) return 1;
  ::Sleep(ms);
  ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
  return 0;
}
