#include "engine/AppCloser.h"

#include <windows.h>

#include <string>
#include <vector>

#include "system/Clock.h"
#include "system/ProcessList.h"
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
    {"TMainForm", "OrvoSuiteIIIKeystone"}, {"TMainForm", "WattlineShortCut"},        {"TMainForm", "Splash"},
    {"TMainForm", "TriloAwayMode"},        {"Qt5QWindowToolSaveBits", "ReZiderIro"}, {"", "CoolantHelper"},
};

constexpr wchar_t kMainProgram[] = L"OrvoSuite3.exe";
constexpr wchar_t kShortcutProgram[] = L"WattlineShortcut.exe";
constexpr DWORD kMainProgramExitMs = 10000;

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
  for (const SuiteWindow& w : kTerminateWindows) (void)TerminateByWindow(w.className, w.title);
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
  if (!rook::ListProcessIds(ids)) return false;
  for (const DWORD pid : ids) {
    if (pid == 0) continue;
    rook::ScopedHandle process(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid));
    if (!process) continue;
    const std::wstring name = rook::GetProcessBaseName(process.Get());
    if (name == kMainProgram) {
      if (rook::GetClock().Wait(process.Get(), kMainProgramExitMs) != WAIT_OBJECT_0) return false;
    } else if (name == kShortcutProgram) {
      return false;
    }
  }
  return true;
}
