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

// The absolute, long form of the install folder, ending in a backslash; empty for an empty or relative
// path or a drive root, which would make every program look like the suite's.
std::wstring SuiteFolder(const std::string& installFolder) {
  const std::wstring folder = ToWideString(installFolder);
  if (folder.empty() || ::PathIsRelativeW(folder.c_str())) return {};
  std::vector<wchar_t> full(MAX_PATH);
  DWORD length = ::GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = ::GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return {};
  std::wstring result(full.data(), length);
  std::vector<wchar_t> longForm(32768);
  const DWORD longLength = ::GetLongPathNameW(result.c_str(), longForm.data(), static_cast<DWORD>(longForm.size()));
  if (longLength > 0 && longLength < longForm.size()) result.assign(longForm.data(), longLength);
  if (result.back() != L'\\') result += L'\\';
  return ::PathIsRootW(result.c_str()) ? std::wstring() : result;
}

// Whether path lies below folder (ending in a backslash), compared without case.
bool IsBelow(const std::wstring& path, const std::wstring& folder) {
  return path.size() > folder.size() &&
         ::CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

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
  if (!IsBelow(rook::GetProcessImagePath(process.Get()), folder)) return false;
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

  std::vector<DWORD> ids;
  if (!rook::ListProcessIds(ids)) return false;
  for (const DWORD pid : ids) {
    if (pid == 0) continue;
    // Enough to read its program's name and to wait for it.
    rook::ScopedHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, pid));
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
