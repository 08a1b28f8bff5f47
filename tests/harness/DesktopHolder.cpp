// The harness's hold on the desktop of a test's prefix: brings up Wine's desktop process before the test
// program asks for it, checks that a window can be made there, and keeps the desktop open until the harness
// ends the prefix.
//   DesktopHolder.exe <ready file> [<seconds>]
// Makes the ready file once a window could be made, then waits to be ended. Ends with 1, saying why, when the
// desktop did not come up within the seconds (default 120).
//
// Why: a program that finds no desktop starts the desktop process itself and gives it 10 s; past that, Wine
// makes a desktop of its own without a display driver, on which no window can be made for as long as the
// prefix lives. On a loaded machine the desktop process once took longer, and every test of one program
// failed at once ("Failed to create a window of class TMainForm").
#include <windows.h>
// windows.h first
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kProbeClass[] = L"OrvoDesktopHolderProbe";

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Starts the desktop process as Wine does (the 64-bit one, past a 32-bit caller's System32 redirection) and
// waits until its message loop runs, which is after it made the desktop window, or until it ends, as it does
// when a desktop is there already.
bool StartDesktopProcess(DWORD waitMs) {
  wchar_t windows[MAX_PATH] = {};
  if (::GetWindowsDirectoryW(windows, MAX_PATH) == 0) return false;
  const std::wstring exe = std::wstring(windows) + L"\\system32\\explorer.exe";
  std::wstring command = L"\"" + exe + L"\" /desktop";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  PVOID redirection = nullptr;
  const BOOL unredirected = ::Wow64DisableWow64FsRedirection(&redirection);
  const BOOL started =
      ::CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  const DWORD error = ::GetLastError();
  if (unredirected) ::Wow64RevertWow64FsRedirection(redirection);
  if (!started) {
    std::fprintf(stderr, "DesktopHolder: cannot start %s (%lu)\n", Narrow(exe).c_str(),
                 static_cast<unsigned long>(error));
    return false;
  }
  const DWORD waited = ::WaitForInputIdle(process.hProcess, waitMs);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  if (waited == WAIT_TIMEOUT) {
    std::fprintf(stderr, "DesktopHolder: the desktop process did not come up within %lu s\n",
                 static_cast<unsigned long>(waitMs / 1000));
    return false;
  }
  return true;
}

// A desktop that a desktop process serves, on which a window can be made.
bool DesktopTakesWindows() {
  HWND desktop = ::GetDesktopWindow();
  if (desktop == nullptr || ::GetWindowThreadProcessId(desktop, nullptr) == 0) {
    std::fprintf(stderr, "DesktopHolder: the desktop has no desktop process (Wine made one without a display)\n");
    return false;
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = kProbeClass;
  if (::RegisterClassExW(&wc) == 0) {
    std::fprintf(stderr, "DesktopHolder: cannot register a window class (%lu)\n",
                 static_cast<unsigned long>(::GetLastError()));
    return false;
  }
  ::SetLastError(ERROR_SUCCESS);
  HWND probe = ::CreateWindowExW(WS_EX_TOOLWINDOW, kProbeClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 wc.hInstance, nullptr);
  if (probe == nullptr) {
    std::fprintf(stderr, "DesktopHolder: no window can be made on the desktop (%lu)\n",
                 static_cast<unsigned long>(::GetLastError()));
    return false;
  }
  ::DestroyWindow(probe);
  return true;
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) {
    std::fprintf(stderr, "usage: DesktopHolder.exe <ready file> [<seconds>]\n");
    return 2;
  }
  const DWORD seconds = argc > 2 ? static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) : 120;
  if (!StartDesktopProcess(seconds * 1000) || !DesktopTakesWindows()) return 1;
  HANDLE ready = ::CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "DesktopHolder: cannot make the ready file (%lu)\n",
                 static_cast<unsigned long>(::GetLastError()));
    return 1;
  }
  ::CloseHandle(ready);
  // A user of the desktop, so that Wine does not close it between two programs of the test. No window of
  // its own: a message sent to every window never waits on this one.
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
  return 0;
}
