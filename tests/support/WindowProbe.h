#pragma once
// Looks at windows of a program running in another process of the same prefix (or in this one): finds
// them, reads their state, clicks buttons and reads list views. Polls with real time: the other process
// runs on its own clock.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "system/UniqueHandle.h"

namespace orvotest {

// Polls cond every 20 ms; true once it holds, false after timeoutMs.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs = 15000);

// Polls FindWindowW every 20 ms; either name may be null. Null when nothing appeared within timeoutMs.
HWND WaitForTopWindow(const wchar_t* className, const wchar_t* title, DWORD timeoutMs);
// A visible top-level window of process pid with this class (any class when null); null when none.
HWND FindVisibleWindowOf(DWORD pid, const wchar_t* className);
// A descendant of parent with this control ID; null when there is none.
HWND FindChildById(HWND parent, int id);
std::wstring WindowText(HWND wnd);
// What the standard accessibility interface (IAccessible) says of the control with this id on window: a
// child window's own object, or else the child element of that id in the window's object (a label has no
// window). Works across processes where the system carries the interface over (found: Wine 8 does).
struct AccessibleFacts {
  bool found = false;  // the object answered
  long role = 0;       // ROLE_SYSTEM_*
  std::wstring name;
  std::wstring value;
  long state = 0;   // STATE_SYSTEM_*
  RECT location{};  // on the screen; empty when not told
};
AccessibleFacts AccessibleOf(HWND window, int id);
// The window's own object (its client area): role, name, state.
AccessibleFacts AccessibleOfWindow(HWND window);
// The control ids of the children the window's object lists, in its order.
std::vector<long> AccessibleChildIds(HWND window);
// The accessible name of the control with this id on window; empty when there is none.
std::wstring ControlText(HWND window, int id);
bool IsEnabled(HWND wnd);
bool IsVisible(HWND wnd);
// Posts BM_CLICK, so a modal popup that the click opens does not block the caller.
bool ClickButton(HWND button);
DWORD WindowProcessId(HWND wnd);
// True when the process has ended within timeoutMs (or is already gone).
bool WaitForProcessEnd(DWORD pid, DWORD timeoutMs);

// Memory in the process of a window, for messages whose arguments are pointers; freed at scope end.
class RemoteMemory {
public:
  RemoteMemory(HWND wnd, SIZE_T size);
  ~RemoteMemory();
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  bool Ok() const { return m_address != nullptr; }
  char* At(SIZE_T offset) const { return m_address + offset; }
  bool Write(SIZE_T offset, const void* data, SIZE_T size) const;
  bool Read(SIZE_T offset, void* data, SIZE_T size) const;

private:
  rook::ScopedHandle m_process;
  char* m_address = nullptr;
};

// Reads a list view of any process of the same bitness, through memory allocated in that process.
class RemoteListView {
public:
  explicit RemoteListView(HWND list) : m_list(list) {}
  int ItemCount() const;
  // Text of a cell; column 0 is the item's caption. Empty on failure.
  std::wstring ItemText(int item, int column) const;
  bool Checked(int item) const;
  int ColumnWidth(int column) const;
  int HeaderItemCount() const;

private:
  HWND m_list;
};

}  // namespace orvotest
