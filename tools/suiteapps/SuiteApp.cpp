// A stand-in for one of the suite's running programs: a top-level window with the class and title the
// closer looks for, ending on the program's private close message.
//
// Switches (the defaults come from the target that builds this file):
//   /class=NAME /title=TEXT /msg=N  window class, title and the close message
//   /ignore                         record the close message but keep running
//   /nowindow                       no window at all: just stay alive (see /linger, /until)
//   /linger=MS                      after the window closed (or from the start with /nowindow), stay this
//                                   long before ending; /nowindow defaults to 60000
//   /until=EVENT                    end the lingering early once the named event is set
// Every start and every close message received is recorded with toollog.
#include <windows.h>
// windows.h first
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "ToolLog.h"

#ifndef SUITEAPP_TITLE
#define SUITEAPP_TITLE L"SuiteWindow"
#endif
#ifndef SUITEAPP_MESSAGE
#define SUITEAPP_MESSAGE (WM_USER + 1000)
#endif

namespace {

struct Options {
  std::wstring className = L"TMainForm";
  std::wstring title = SUITEAPP_TITLE;
  UINT message = SUITEAPP_MESSAGE;
  bool ignore = false;
  bool noWindow = false;
  DWORD lingerMs = 0;
  bool lingerGiven = false;
  std::wstring releaseEvent;
};

Options g_options;

bool TakeValue(const std::wstring& arg, const wchar_t* prefix, std::wstring& value) {
  const size_t n = std::wcslen(prefix);
  if (_wcsnicmp(arg.c_str(), prefix, n) != 0) return false;
  value = arg.substr(n);
  return true;
}

Options ParseOptions() {
  Options o;
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  for (int i = 1; argv != nullptr && i < argc; ++i) {
    const std::wstring arg = argv[i];
    std::wstring value;
    if (TakeValue(arg, L"/class=", value)) {
      o.className = value;
    } else if (TakeValue(arg, L"/title=", value)) {
      o.title = value;
    } else if (TakeValue(arg, L"/msg=", value)) {
      o.message = static_cast<UINT>(std::wcstoul(value.c_str(), nullptr, 0));
    } else if (TakeValue(arg, L"/linger=", value)) {
      o.lingerMs = std::wcstoul(value.c_str(), nullptr, 0);
      o.lingerGiven = true;
    } else if (TakeValue(arg, L"/until=", value)) {
      o.releaseEvent = value;
    } else if (_wcsicmp(arg.c_str(), L"/ignore") == 0) {
      o.ignore = true;
    } else if (_wcsicmp(arg.c_str(), L"/nowindow") == 0) {
      o.noWindow = true;
    }
  }
  ::LocalFree(argv);
  if (o.noWindow && !o.lingerGiven) o.lingerMs = 60000;
  return o;
}

void Linger() {
  if (g_options.lingerMs == 0) return;
  HANDLE release = nullptr;
  if (!g_options.releaseEvent.empty()) {
    release = ::CreateEventW(nullptr, TRUE, FALSE, g_options.releaseEvent.c_str());
  }
  if (release != nullptr) {
    ::WaitForSingleObject(release, g_options.lingerMs);
    ::CloseHandle(release);
  } else {
    ::Sleep(g_options.lingerMs);
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == g_options.message) {
    toollog::RecordNote(L"message " + std::to_wstring(message));
    if (!g_options.ignore) ::DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  toollog::RecordStart();
  g_options = ParseOptions();
  if (g_options.noWindow) {
    Linger();
    return 0;
  }

  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = g_options.className.c_str();
  wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  if (!::RegisterClassW(&wc)) return 2;
  const HWND window = ::CreateWindowExW(0, wc.lpszClassName, g_options.title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                        100, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 3;
  // For tests that wait on the log rather than on the window.
  toollog::RecordNote(L"window ready");

  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  Linger();
  return 0;
}
