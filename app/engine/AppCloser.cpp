#include "engine/AppCloser.h"

#include <windows.h>
// windows.h first
#include <shlwapi.h>

#include <string>
#include <vector>

#include "system/Clock.h"
#include "system/ProcessList.h"
#include "system/TextConv.h"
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

std::wstring SuiteFolder(const std::string& installFolder) { return rook::LongFolderForm(ToWideString(installFolder)); }

// The file name of a program path.
std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

}  // namespace

bool TerminateByWindow(const char* className, const char* title, const std::string& installFolder) {
  const std::wstring folder = SuiteFolder(installFolder);
  if (folder.empty()) return false;
  // FindWindowA matches no window at all for an empty class string; only a null one means any class.
  const bool anyClass = className != nullptr && className[0] == '\0';
  const HWND window = ::FindWindowA(anyClass ? nullptr : className, title);
  if (window == nullptr) return false;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  if (pid == 0) return false;
  // The right to end it and to read its program's path, nothing more.
  rook::ScopedHandle process(::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return false;
  // The identifier may have passed to another process since the lookup; the open handle holds this one.
  DWORD owner = 0;
  if (::GetWindowThreadProcessId(window, &owner) == 0 || owner != pid) return false;
  // Other programs may show a window of the same title (an Explorer window on a folder of that name).
  if (!rook::IsPathBelow(rook::GetProcessImagePath(process.Get()), folder)) return false;
  return ::TerminateProcess(process.Get(), 9) != FALSE;
}

void TerminateSuiteWindows(const std::string& installFolder) {
  for (const SuiteWindow& w : kTerminateWindows) (void)TerminateByWindow(w.className, w.title, installFolder);
}

bool CloseRunningApps(const std::string& installFolder) {
  for (const CloseRequest& r : kCloseRequests) {
    const HWND window = ::FindWindowA(r.className, r.title);
    if (window == nullptr) continue;
    ::PostMessageA(window, r.message, 0, 0);
    rook::GetClock().Sleep(kCloseGraceMs);
  }

  TerminateSuiteWindows(installFolder);

  // Only the suite's own programs, below its install folder and in this session: a program of the same
  // name elsewhere, or another user's, is no reason to stop the run.
  const std::wstring folder = SuiteFolder(installFolder);
  if (folder.empty()) return true;
  std::vector<DWORD> ids;
  if (!rook::ListProcessIds(ids)) return false;
  for (const DWORD pid : ids) {
    if (pid == 0 || !rook::IsInOwnSession(pid)) continue;
    // Enough to read its program's path and to wait for it.
    rook::ScopedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
    if (!process) continue;
    const std::wstring path = rook::GetProcessImagePath(process.Get());
    if (!rook::IsPathBelow(path, folder)) continue;
    const std::wstring name = FileNameOf(path);
    if (::lstrcmpiW(name.c_str(), kMainProgram) == 0) {
      if (rook::GetClock().Wait(process.Get(), kMainProgramExitMs) != WAIT_OBJECT_0) return false;
    } else if (::lstrcmpiW(name.c_str(), kShortcutProgram) == 0) {
      return false;
    }
  }
  return true;
}
