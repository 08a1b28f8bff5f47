// Stand-in for the driver installer "InstDrv.exe": "-i" installs (here: records that it would).
// Knob, a file "InstDrv.notify" beside it: once the program that started it has a main window (hidden or
// not), the installer tells every top-level window of that program that a setting changed and waits for
// each answer, as installers broadcast their changes; it records "notify answered" or "notify unanswered".

#include <windows.h>
// windows.h first
#include <tlhelp32.h>

#include <vector>

#include "CommandTail.h"
#include "ToolLog.h"

namespace {

constexpr DWORD kMainWindowWaitMs = 20000;
// Longer than a test waits for the main window: a start that cannot answer shows as no window.
constexpr UINT kAnswerWaitMs = 60000;

DWORD ParentProcessId() {
  const DWORD self = ::GetCurrentProcessId();
  DWORD parent = 0;
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  }
  ::CloseHandle(snapshot);
  return parent;
}

struct TopWindows {
  DWORD pid;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopWindow(HWND wnd, LPARAM lParam) {
  auto* search = reinterpret_cast<TopWindows*>(lParam);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(wnd, &pid);
  if (pid == search->pid) search->found.push_back(wnd);
  return TRUE;
}

bool HasMainWindow(const std::vector<HWND>& windows) {
  for (HWND wnd : windows) {
    wchar_t name[32] = {};
    ::GetClassNameW(wnd, name, 32);
    if (::lstrcmpW(name, L"TMainForm") == 0) return true;
  }
  return false;
}

// Every top-level window of the parent, once it has its main window; each told of a changed setting.
void NotifyParentWindows() {
  TopWindows windows{ParentProcessId(), {}};
  const DWORD start = ::GetTickCount();
  for (;;) {
    windows.found.clear();
    ::EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&windows));
    if (HasMainWindow(windows.found) || ::GetTickCount() - start >= kMainWindowWaitMs) break;
    ::Sleep(10);
  }
  bool answered = HasMainWindow(windows.found);
  for (HWND wnd : windows.found) {
    DWORD_PTR result = 0;
    if (::SendMessageTimeoutW(wnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"), SMTO_NORMAL,
                              kAnswerWaitMs, &result) == 0) {
      answered = false;
    }
  }
  toollog::RecordNote(answered ? L"notify answered" : L"notify unanswered");
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  toollog::RecordStart();
  if (CommandTail(::GetCommandLineW()) != L"-i") {
    toollog::RecordNote(L"usage");
    return 2;
  }
  if (::GetFileAttributesW((toollog::ModuleFolder() + L"InstDrv.notify").c_str()) != INVALID_FILE_ATTRIBUTES) {
    NotifyParentWindows();
  }
  toollog::RecordNote(L"install");
  return 0;
}
