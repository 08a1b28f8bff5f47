#include "support/WindowProbe.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "vcl/VclMessages.h"

namespace orvotest {

bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (cond()) return true;
    if (::GetTickCount() - start >= timeoutMs) return false;
    ::Sleep(20);
  }
}

HWND WaitForTopWindow(const wchar_t* className, const wchar_t* title, DWORD timeoutMs) {
  HWND wnd = nullptr;
  WaitUntil([&] { return (wnd = ::FindWindowW(className, title)) != nullptr; }, timeoutMs);
  return wnd;
}

namespace {

struct ChildSearch {
  int id;
  HWND found;
};

BOOL CALLBACK MatchId(HWND wnd, LPARAM lParam) {
  auto* search = reinterpret_cast<ChildSearch*>(lParam);
  if (::GetDlgCtrlID(wnd) == search->id) {
    search->found = wnd;
    return FALSE;
  }
  return TRUE;
}

struct WindowSearch {
  DWORD pid;
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK MatchVisible(HWND wnd, LPARAM lParam) {
  auto* search = reinterpret_cast<WindowSearch*>(lParam);
  if (WindowProcessId(wnd) != search->pid || !::IsWindowVisible(wnd)) return TRUE;
  if (search->className != nullptr) {
    wchar_t name[64] = {};
    ::GetClassNameW(wnd, name, 64);
    if (::lstrcmpW(name, search->className) != 0) return TRUE;
  }
  search->found = wnd;
  return FALSE;
}

}  // namespace

HWND FindVisibleWindowOf(DWORD pid, const wchar_t* className) {
  WindowSearch search{pid, className, nullptr};
  ::EnumWindows(MatchVisible, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindChildById(HWND parent, int id) {
  ChildSearch search{id, nullptr};
  ::EnumChildWindows(parent, MatchId, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring WindowText(HWND wnd) {
  // WM_GETTEXT works across processes; GetWindowText would not ask a control of another process.
  const auto len = static_cast<int>(::SendMessageW(wnd, WM_GETTEXTLENGTH, 0, 0));
  if (len <= 0) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<size_t>(len) + 1);
  const auto got =
      static_cast<int>(::SendMessageW(wnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())));
  return std::wstring(buffer.data(), static_cast<size_t>(got > 0 ? got : 0));
}

std::wstring ControlText(HWND window, int id) {
  if (HWND child = FindChildById(window, id)) return WindowText(child);
  // A label has no window: its form copies the text into memory allocated in the form's process.
  const UINT message = vcl::ControlTextMessage();
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, message, MAKEWPARAM(id, 0), 0, SMTO_ABORTIFHUNG, 10000, &length) ||
      static_cast<LRESULT>(length) < 0) {
    return std::wstring();
  }
  // Room for a text that grew meanwhile; whatever does not fit is cut.
  const WORD capacity = static_cast<WORD>(std::min<DWORD_PTR>(length + 256, 0xFFFF));
  RemoteMemory block(window, capacity * sizeof(wchar_t));
  if (!block.Ok()) return std::wstring();
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(window, message, MAKEWPARAM(id, capacity), reinterpret_cast<LPARAM>(block.At(0)),
                             SMTO_ABORTIFHUNG, 10000, &copied) ||
      static_cast<LRESULT>(copied) < 0) {
    return std::wstring();
  }
  std::vector<wchar_t> text(static_cast<size_t>(copied));
  if (!text.empty() && !block.Read(0, text.data(), text.size() * sizeof(wchar_t))) return std::wstring();
  return std::wstring(text.data(), text.size());
}

bool IsEnabled(HWND wnd) { return ::IsWindowEnabled(wnd) != FALSE; }

bool IsVisible(HWND wnd) { return ::IsWindowVisible(wnd) != FALSE; }

bool ClickButton(HWND button) { return ::PostMessageW(button, BM_CLICK, 0, 0) != FALSE; }

DWORD WindowProcessId(HWND wnd) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(wnd, &pid);
  return pid;
}

bool WaitForProcessEnd(DWORD pid, DWORD timeoutMs) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return true;
  const DWORD rc = ::WaitForSingleObject(process, timeoutMs);
  ::CloseHandle(process);
  return rc == WAIT_OBJECT_0;
}

RemoteMemory::RemoteMemory(HWND wnd, SIZE_T size)
    : m_process(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, WindowProcessId(wnd))) {
  if (m_process) {
    m_address =
        static_cast<char*>(::VirtualAllocEx(m_process.Get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
}

RemoteMemory::~RemoteMemory() {
  if (m_address != nullptr) ::VirtualFreeEx(m_process.Get(), m_address, 0, MEM_RELEASE);
}

bool RemoteMemory::Write(SIZE_T offset, const void* data, SIZE_T size) const {
  return ::WriteProcessMemory(m_process.Get(), At(offset), data, size, nullptr) != FALSE;
}

bool RemoteMemory::Read(SIZE_T offset, void* data, SIZE_T size) const {
  return ::ReadProcessMemory(m_process.Get(), At(offset), data, size, nullptr) != FALSE;
}

int RemoteListView::ItemCount() const { return static_cast<int>(::SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0)); }

std::wstring RemoteListView::ItemText(int item, int column) const {
  constexpr int kChars = 1024;
  const SIZE_T textOffset = (sizeof(LVITEMW) + 15) & ~static_cast<SIZE_T>(15);
  RemoteMemory block(m_list, textOffset + kChars * sizeof(wchar_t));
  if (!block.Ok()) return std::wstring();
  LVITEMW lvi{};
  lvi.iSubItem = column;
  lvi.pszText = reinterpret_cast<LPWSTR>(block.At(textOffset));
  lvi.cchTextMax = kChars;
  if (!block.Write(0, &lvi, sizeof(lvi))) return std::wstring();
  const auto len = static_cast<int>(
      ::SendMessageW(m_list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(block.At(0))));
  if (len <= 0) return std::wstring();
  std::vector<wchar_t> text(static_cast<size_t>(len));
  if (!block.Read(textOffset, text.data(), text.size() * sizeof(wchar_t))) return std::wstring();
  return std::wstring(text.data(), text.size());
}

bool RemoteListView::Checked(int item) const {
  const auto state =
      static_cast<UINT>(::SendMessageW(m_list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_STATEIMAGEMASK));
  return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

int RemoteListView::ColumnWidth(int column) const {
  return static_cast<int>(::SendMessageW(m_list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

int RemoteListView::HeaderItemCount() const {
  auto header = reinterpret_cast<HWND>(::SendMessageW(m_list, LVM_GETHEADER, 0, 0));
  if (header == nullptr) return 0;
  return static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
}

}  // namespace orvotest
