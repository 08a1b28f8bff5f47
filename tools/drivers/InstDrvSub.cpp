// Stand-in for the driver installer "InstDrv.exe": "-i" installs (here: records that it would).
// Knob, a file "InstDrv.notify" beside it: once the program that started it has a main window (hidden or
// not), the installer sends every top-level window of that program a message and waits for each answer, as
// installers broadcast their changes; it records "notify answered" or "notify unanswered". The message is
// WM_SETTINGCHANGE ("Environment"), or the message number the file holds (then with no parameters).

#include <windows.h>
// windows.h first
#include <tlhelp32.h>

#include <cstdio>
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

// The message number the knob file holds; WM_SETTINGCHANGE when it holds none.
UINT KnobMessage(const std::wstring& knob) {
  unsigned message = 0;
  if (FILE* file = _wfopen(knob.c_str(), L"r")) {
    if (fscanf(file, "%u", &message) != 1) message = 0;
    fclose(file);
  }
  return message != 0 ? message : WM_SETTINGCHANGE;
}

// Every top-level window of the parent, once it has its main window, sent the message.
void NotifyParentWindows(UINT message) {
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
    const LPARAM text = message == WM_SETTINGCHANGE ? reinterpret_cast<LPARAM>(L"Environment") : 0;
    if (::SendMessageTimeoutW(wnd, message, 0, text, SMTO_NORMAL, kAnswerWaitMs, &result) == 0) {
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
  const std::wstring knob = toollog::ModuleFolder() + L"InstDrv.notify";
  if (::GetFileAttributesW(knob.c_str()) != INVALID_FILE_ATTRIBUTES) NotifyParentWindows(KnobMessage(knob));
  toollog::RecordNote(L"install");
  return 0;
}
