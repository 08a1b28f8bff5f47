#include "AppCloser.h"

#include <windows.h>
// windows.h first
#include <psapi.h>

#include <string>
#include <vector>

#include "system/Clock.h"
#include "system/UniqueHandle.h"

namespace {

struct CloseRequest {
  const char* className;
  const char* title;
  UINT message;
};

// Each program gets a grace period to shut itself down after its private close message.
constexpr CloseRequest kCloseRequests[] = {
    {"TMainForm", "OrvoSuiteIIIKeystone", WM_USER + 1},
    {"TMainForm", "WattlineShortCut", WM_USER + 1001},
    {"TMainForm", "Splash", WM_USER + 1000},
};
constexpr DWORD kCloseGraceMs = 3000;

struct SuiteWindow {
  const char* className;
  const char* title;
};

// An empty class name stands for any class: that program's window class is not fixed.
constexpr SuiteWindow kTerminateWindows[] = {
    {"TMainForm", "OrvoSuiteIIIKeystone"}, {"TMainForm", "WattlineShortCut"},
    {"TMainForm", "Splash"},               {"TMainForm", "TriloAwayMode"},
    {"Qt5QWindowToolSaveBits", "ReZiderIro"}, {"", "CoolantHelper"},
};

constexpr wchar_t kMainProgram[] = L"OrvoSuite3.exe";
constexpr wchar_t kShortcutProgram[] = L"WattlineShortcut.exe";
constexpr DWORD kMainProgramExitMs = 10000;

// Process identifiers of the session; empty when the enumeration fails. Grows the buffer until the list
// fits, so a busy machine cannot hide a suite program past the first 1024 entries.
bool ListProcessIds(std::vector<DWORD>& ids) {
  std::vector<DWORD> buffer(1024);
  for (;;) {
    DWORD bytes = 0;
    const DWORD capacity = static_cast<DWORD>(buffer.size() * sizeof(DWORD));
    if (!::EnumProcesses(buffer.data(), capacity, &bytes)) return false;
    if (bytes < capacity) {
      buffer.resize(bytes / sizeof(DWORD));
      ids.swap(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring ProcessBaseName(HANDLE process) {
  HMODULE first = nullptr;
  DWORD needed = 0;
  if (!::EnumProcessModules(process, &first, sizeof first, &needed) || first == nullptr) return L"<unknown>";
  wchar_t name[MAX_PATH] = {};
  if (::GetModuleBaseNameW(process, first, name, MAX_PATH) == 0) return L"<unknown>";
  return name;
}

}  // namespace

bool TerminateByWindow(const char* className, const char* title) {
  // FindWindowA matches no window at all for an empty class string; only a null one means any class.
  const bool anyClass = className != nullptr && className[0] == '\0';
  const HWND window = ::FindWindowA(anyClass ? nullptr : className, title);
  if (window == nullptr) return false;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  rook::ScopedHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
  if (!process) return false;
  return ::TerminateProcess(process.Get(), 9) != FALSE;
}

void TerminateSuiteWindows() {
  for (const SuiteWindow& w : kTerminateWindows) TerminateByWindow(w.className, w.title);
}

bool CloseRunningApps() {
  for (const CloseRequest& r : kCloseRequests) {
    const HWND window = ::FindWindowA(r.className, r.title);
    if (window == nullptr) continue;
    ::PostMessageA(window, r.message, 0, 0);
    rook::GetClock().Sleep(kCloseGraceMs);
  }

  TerminateSuiteWindows();

  std::vector<DWORD> ids;
  if (!ListProcessIds(ids)) return false;
  for (const DWORD pid : ids) {
    if (pid == 0) continue;
    rook::ScopedHandle process(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid));
    if (!process) continue;
    const std::wstring name = ProcessBaseName(process.Get());
    if (name == kMainProgram) {
      if (rook::GetClock().Wait(process.Get(), kMainProgramExitMs) != WAIT_OBJECT_0) return false;
    } else if (name == kShortcutProgram) {
      return false;
    }
  }
  return true;
}
