#include "support/WindowDriver.h"

#include <commctrl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <vector>

#include "support/TestUtil.h"
#include "support/WindowProbe.h"

namespace orvotest::window {

namespace {

std::string SpecialFolder(int csidl) {
  char folder[MAX_PATH] = {};
  if (!::SHGetSpecialFolderPathA(nullptr, folder, csidl, FALSE)) return {};
  return folder;
}

// Cross-process messages get a time limit so that a hung program fails the test instead of hanging it.
LRESULT SendWithin(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(wnd, msg, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &result);
  return static_cast<LRESULT>(result);
}

// Memory in the process of a window, for messages whose arguments are pointers; freed at scope end.
class RemoteMemory {
public:
  RemoteMemory(HWND wnd, SIZE_T size) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(wnd, &pid);
    m_process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (m_process != nullptr) {
      m_address =
          static_cast<char*>(::VirtualAllocEx(m_process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
  }
  ~RemoteMemory() {
    if (m_address != nullptr) ::VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
    if (m_process != nullptr) ::CloseHandle(m_process);
  }
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  bool Ok() const { return m_address != nullptr; }
  char* At(SIZE_T offset) const { return m_address + offset; }
  bool Write(SIZE_T offset, const void* data, SIZE_T size) const {
    return ::WriteProcessMemory(m_process, At(offset), data, size, nullptr) != FALSE;
  }
  bool Read(SIZE_T offset, void* data, SIZE_T size) const {
    return ::ReadProcessMemory(m_process, At(offset), data, size, nullptr) != FALSE;
  }

private:
  HANDLE m_process = nullptr;
  char* m_address = nullptr;
};

struct WindowSearch {
  DWORD pid = 0;
  HWND owner = nullptr;
  bool visibleFound = false;
  HWND found = nullptr;
};

BOOL CALLBACK FindVisibleOfProcess(HWND wnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(wnd, &pid);
  if (pid == search->pid && ::IsWindowVisible(wnd)) {
    search->visibleFound = true;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindMainOfProcess(HWND wnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(wnd, &pid);
  wchar_t cls[64] = {};
  ::GetClassNameW(wnd, cls, 64);
  if (pid == search->pid && ::lstrcmpW(cls, L"TMainForm") == 0 && ::IsWindowVisible(wnd)) {
    search->found = wnd;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindOwnedDialog(HWND wnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  wchar_t cls[64] = {};
  ::GetClassNameW(wnd, cls, 64);
  if (::GetWindow(wnd, GW_OWNER) == search->owner && ::lstrcmpW(cls, L"#32770") == 0 && ::IsWindowVisible(wnd)) {
    search->found = wnd;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectStatics(HWND wnd, LPARAM param) {
  auto* text = reinterpret_cast<std::wstring*>(param);
  wchar_t cls[32] = {};
  ::GetClassNameW(wnd, cls, 32);
  if (::lstrcmpiW(cls, L"Static") != 0) return TRUE;
  const std::wstring own = WindowText(wnd);
  if (own.empty()) return TRUE;
  if (!text->empty()) *text += L'\n';
  *text += own;
  return TRUE;
}

HWND HeaderOf(HWND list) { return reinterpret_cast<HWND>(SendWithin(list, LVM_GETHEADER, 0, 0)); }

int HeaderMiddle(HWND header) {
  RECT rc = {};
  ::GetClientRect(header, &rc);
  return (rc.bottom - rc.top) / 2;
}

}  // namespace

std::string SuiteDataFolder() { return SpecialFolder(CSIDL_COMMON_APPDATA) + "\\VINTRAL\\Orvo Suite III\\"; }

std::string DefaultInstallFolder() { return SpecialFolder(CSIDL_PROGRAM_FILES) + "\\VINTRAL\\Orvo Suite III\\"; }

void RemoveSuiteFootprint() {
  RegDeleteTree("SOFTWARE\\VINTRAL\\ORVO-SUITE_II");
  const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  RegDeleteTree(uninstall + "{D46DA5F0-25AD-4B77-98DA-6DD6AF39FBD9}");
  RegDeleteTree(uninstall + "{CD36E28B-6023-469A-91E7-049A2874EC13}");
  RemoveTree(SpecialFolder(CSIDL_COMMON_PROGRAMS) + "\\VINTRAL\\");
  RemoveTree(SpecialFolder(CSIDL_COMMON_APPDATA) + "\\VINTRAL\\");
  RemoveTree(SpecialFolder(CSIDL_PROGRAM_FILES) + "\\VINTRAL\\");
}

bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (cond()) return true;
    if (::GetTickCount() - start >= timeoutMs) return false;
    ::Sleep(20);
  }
}

bool IsProcessRunning(const wchar_t* exeName) {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more && !found; more = ::Process32NextW(snapshot, &entry)) {
    found = ::lstrcmpiW(entry.szExeFile, exeName) == 0;
  }
  ::CloseHandle(snapshot);
  return found;
}

bool WaitForNoProcess(const wchar_t* exeName, DWORD timeoutMs) {
  return WaitUntil([exeName] { return !IsProcessRunning(exeName); }, timeoutMs);
}

bool HasVisibleTopWindow(DWORD pid) {
  WindowSearch search;
  search.pid = pid;
  ::EnumWindows(FindVisibleOfProcess, reinterpret_cast<LPARAM>(&search));
  return search.visibleFound;
}

int CountTopWindows(const wchar_t* className, const wchar_t* title) {
  int count = 0;
  for (HWND wnd = ::FindWindowExW(nullptr, nullptr, className, title); wnd != nullptr;
       wnd = ::FindWindowExW(nullptr, wnd, className, title)) {
    ++count;
  }
  return count;
}

HWND WaitForDialog(const wchar_t* title, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        found = ::FindWindowW(L"#32770", title);
        return found != nullptr && ::IsWindowVisible(found);
      },
      timeoutMs);
  return found != nullptr && ::IsWindowVisible(found) ? found : nullptr;
}

HWND WaitForOwnedDialog(HWND owner, DWORD timeoutMs) {
  WindowSearch search;
  search.owner = owner;
  WaitUntil(
      [&] {
        ::EnumWindows(FindOwnedDialog, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeoutMs);
  return search.found;
}

std::wstring DialogStaticText(HWND dialog) {
  std::wstring text;
  ::EnumChildWindows(dialog, CollectStatics, reinterpret_cast<LPARAM>(&text));
  return text;
}

bool PressDialogButton(HWND dialog, int id) {
  return ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0) != FALSE;
}

bool ClickAndWait(HWND button) {
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 10000, &result) != 0;
}

bool SetRemoteCheck(HWND list, int item, bool checked) {
  RemoteMemory block(list, sizeof(LVITEMW));
  if (!block.Ok()) return false;
  LVITEMW lvi = {};
  lvi.stateMask = LVIS_STATEIMAGEMASK;
  lvi.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  if (!block.Write(0, &lvi, sizeof lvi)) return false;
  return SendWithin(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(block.At(0))) != 0;
}

std::wstring RemoteColumnCaption(HWND list, int column) {
  constexpr int kChars = 512;
  const SIZE_T textOffset = (sizeof(LVCOLUMNW) + 15) & ~static_cast<SIZE_T>(15);
  RemoteMemory block(list, textOffset + kChars * sizeof(wchar_t));
  if (!block.Ok()) return {};
  LVCOLUMNW col = {};
  col.mask = LVCF_TEXT;
  col.pszText = reinterpret_cast<LPWSTR>(block.At(textOffset));
  col.cchTextMax = kChars;
  const wchar_t empty = L'\0';
  if (!block.Write(0, &col, sizeof col) || !block.Write(textOffset, &empty, sizeof empty)) return {};
  if (SendWithin(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(block.At(0))) == 0) {
    return {};
  }
  std::vector<wchar_t> text(kChars, L'\0');
  if (!block.Read(textOffset, text.data(), text.size() * sizeof(wchar_t))) return {};
  text.back() = L'\0';
  return text.data();
}

int ColumnRightEdge(HWND list, int column) {
  int right = 0;
  for (int i = 0; i <= column; ++i) right += static_cast<int>(SendWithin(list, LVM_GETCOLUMNWIDTH, i, 0));
  return right;
}

void DragHeaderDivider(HWND list, int x, int dx) {
  // Sent, not posted: each step is handled before the next, and the header's notifications reach the
  // list view from inside the program, exactly as for a real drag.
  HWND header = HeaderOf(list);
  const int y = HeaderMiddle(header);
  SendWithin(header, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  SendWithin(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendWithin(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx / 2, y));
  SendWithin(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx, y));
  SendWithin(header, WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y));
}

void DoubleClickHeaderDivider(HWND list, int x) {
  HWND header = HeaderOf(list);
  const int y = HeaderMiddle(header);
  SendWithin(header, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
  SendWithin(header, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

DWORD SetupRun::Pid() const { return m_process.Handle() != nullptr ? ::GetProcessId(m_process.Handle()) : 0; }

HWND SetupRun::WaitForMainWindow(DWORD timeoutMs) {
  WindowSearch search;
  search.pid = Pid();
  WaitUntil(
      [&] {
        ::EnumWindows(FindMainOfProcess, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr || !IsRunning();
      },
      timeoutMs);
  m_main = search.found;
  return m_main;
}

HWND SetupRun::Control(int id) const { return m_main != nullptr ? FindChildById(m_main, id) : nullptr; }

}  // namespace orvotest::window
