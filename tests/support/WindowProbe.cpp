/*
 * Reads windows by three routes: ordinary window calls and messages, the accessibility interface,
 * and memory allocated inside the window's process. Searches hand a small struct to an enumeration
 * callback, which fills in the first match and stops. Accessibility reads go through ClientObject,
 * which sets up COM for the calling thread and needs the entry points that Library loads once;
 * when either the library or the object cannot be had, the readers return empty results.
 * RemoteListView asks for plain numbers by message alone and uses RemoteMemory only for cell text,
 * whose structure holds a pointer.
 */
#include "support/WindowProbe.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <vector>

namespace orvotest {

bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    // Tested before the clock, so even a timeout of 0 gives the condition one chance, and it is
    // tried once more after the last sleep.
    if (cond()) return true;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (::GetTickCount() - start >= timeoutMs) return false;
    ::Sleep(20);
  }
}

HWND WaitForTopWindow(const wchar_t* className, const wchar_t* title, DWORD timeoutMs) {
  HWND wnd = nullptr;
  // The lambda stores the result of its latest search, so wnd is null after a timeout.
  WaitUntil([&] { return (wnd = ::FindWindowW(className, title)) != nullptr; }, timeoutMs);
  return wnd;
}

namespace {

struct ChildSearch {
  int id;
  HWND found;
};

// EnumChildWindows also visits nested children, so an id used at several levels yields whichever
// window is enumerated first.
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
  // Returning TRUE means "not this one, go on"; FALSE, further down, ends the enumeration.
  if (WindowProcessId(wnd) != search->pid || !::IsWindowVisible(wnd)) return TRUE;
  if (search->className != nullptr) {
    wchar_t name[64] = {};
    ::GetClassNameW(wnd, name, 64);
    // An exact comparison, case included, against at most 63 characters of the class name.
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
  // One more than the length, for the final zero that WM_GETTEXT writes.
  std::vector<wchar_t> buffer(static_cast<size_t>(len) + 1);
  const auto got =
      static_cast<int>(::SendMessageW(wnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())));
  // The text may have changed between the two messages, so the count of characters actually copied
  // decides the length.
  return std::wstring(buffer.data(), static_cast<size_t>(got > 0 ? got : 0));
}

namespace {

// COM for the calling thread, kept for its life (the tests read from their own threads too); an apartment
// the thread already has is fine.
void EnsureCom() {
  // The thread_local initialiser runs once in each thread that gets here. The result is
  // deliberately unused: a thread already in a single-threaded apartment gets an error and keeps
  // that apartment.
  thread_local const HRESULT initialized = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  (void)initialized;
}

// The accessibility library, loaded when a test first reads through it: imported, it would be loaded into
// every test program at its start.
struct Oleacc {
  decltype(&::AccessibleObjectFromWindow) objectFromWindow = nullptr;
  decltype(&::AccessibleChildren) children = nullptr;
  decltype(&::WindowFromAccessibleObject) windowFromObject = nullptr;
};

const Oleacc& Library() {
  // Initialised once, even when several threads arrive together. A failed load is remembered too,
  // leaving the pointers null, so callers test them before use. The module is not freed, because
  // the pointers are used until the program ends.
  static const Oleacc oleacc = [] {
    Oleacc loaded;
    HMODULE module = ::LoadLibraryW(L"oleacc.dll");
    if (module == nullptr) return loaded;
    loaded.objectFromWindow = reinterpret_cast<decltype(&::AccessibleObjectFromWindow)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "AccessibleObjectFromWindow")));
    loaded.children = reinterpret_cast<decltype(&::AccessibleChildren)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "AccessibleChildren")));
    loaded.windowFromObject = reinterpret_cast<decltype(&::WindowFromAccessibleObject)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "WindowFromAccessibleObject")));
    return loaded;
  }();
  return oleacc;
}

// Releases its reference at scope end. A copy would release the same reference twice, so pass it
// by reference, as ClientObject does.
struct AccessiblePtr {
  IAccessible* p = nullptr;
  ~AccessiblePtr() {
    if (p != nullptr) p->Release();
  }
};

// Takes over the string and frees it, so the caller must not use it afterwards. Null gives an
// empty text, and the stored length keeps embedded zeros.
std::wstring TakeBstr(BSTR text) {
  std::wstring result = text != nullptr ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
  ::SysFreeString(text);
  return result;
}

AccessibleFacts FactsOf(IAccessible* object, long childId) {
  AccessibleFacts facts;
  VARIANT child;
  ::VariantInit(&child);
  child.vt = VT_I4;
  child.lVal = childId;
  VARIANT role;
  ::VariantInit(&role);
  // The role decides whether the object answered: without a numeric role nothing else is read and
  // found stays false. The later properties are optional, and one that fails keeps its default.
  if (FAILED(object->get_accRole(child, &role)) || role.vt != VT_I4) return facts;
  facts.found = true;
  facts.role = role.lVal;
  BSTR text = nullptr;
  // S_OK rather than SUCCEEDED, because S_FALSE is a success code that means there is no name.
  if (object->get_accName(child, &text) == S_OK) facts.name = TakeBstr(text);
  text = nullptr;
  if (object->get_accValue(child, &text) == S_OK) facts.value = TakeBstr(text);
  VARIANT state;
  ::VariantInit(&state);
  if (SUCCEEDED(object->get_accState(child, &state)) && state.vt == VT_I4) facts.state = state.lVal;
  LONG left = 0, top = 0, width = 0, height = 0;
  if (object->accLocation(&left, &top, &width, &height, child) == S_OK)
    facts.location = RECT{left, top, left + width, top + height};
  return facts;
}

bool ClientObject(HWND wnd, AccessiblePtr& object) {
  EnsureCom();
  if (Library().objectFromWindow == nullptr) return false;
  // On success the reference belongs to the caller's AccessiblePtr, which releases it.
  return SUCCEEDED(Library().objectFromWindow(wnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                              reinterpret_cast<void**>(&object.p))) &&
         object.p != nullptr;
}

}  // namespace

AccessibleFacts AccessibleOfWindow(HWND window) {
  AccessiblePtr object;
  if (!ClientObject(window, object)) return AccessibleFacts{};
  // CHILDID_SELF asks for the object itself instead of one of its elements.
  return FactsOf(object.p, CHILDID_SELF);
}

AccessibleFacts AccessibleOf(HWND window, int id) {
  if (HWND child = FindChildById(window, id)) return AccessibleOfWindow(child);
  AccessiblePtr object;
  if (!ClientObject(window, object)) return AccessibleFacts{};
  return FactsOf(object.p, id);
}

std::vector<long> AccessibleChildIds(HWND window) {
  std::vector<long> ids;
  AccessiblePtr object;
  if (!ClientObject(window, object)) return ids;
  LONG count = 0;
  if (FAILED(object.p->get_accChildCount(&count)) || count <= 0) return ids;
  std::vector<VARIANT> children(static_cast<size_t>(count));
  LONG got = 0;
  // AccessibleChildren may deliver fewer children than were counted and still succeed, so the loop
  // below runs to got, not count.
  if (Library().children == nullptr || FAILED(Library().children(object.p, 0, count, children.data(), &got)))
    return ids;
  for (LONG i = 0; i < got; ++i) {
    VARIANT& child = children[static_cast<size_t>(i)];
    // A simple element has no object of its own and is given by its number, which is the id that
    // AccessibleOf passes on to FactsOf.
    if (child.vt == VT_I4) {
      ids.push_back(child.lVal);
    } else if (child.vt == VT_DISPATCH && child.pdispVal != nullptr) {
      // A child with an object of its own: its window's id.
      IAccessible* sub = nullptr;
      HWND wnd = nullptr;
      // A child whose interface or window cannot be had is left out, so the result can be shorter
      // than the child count.
      if (SUCCEEDED(child.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&sub))) &&
          Library().windowFromObject != nullptr && SUCCEEDED(Library().windowFromObject(sub, &wnd)))
        ids.push_back(::GetDlgCtrlID(wnd));
      // Gives back the reference from QueryInterface; the one held by the VARIANT is given back by
      // VariantClear.
      if (sub != nullptr) sub->Release();
    }
    ::VariantClear(&child);
  }
  return ids;
}

std::wstring ControlText(HWND window, int id) { return AccessibleOf(window, id).name; }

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
  // A process that cannot be opened is taken to have ended.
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
  // MEM_RELEASE requires size 0 and frees the whole block. The process handle is still open here,
  // since members are destroyed after this body.
  if (m_address != nullptr) ::VirtualFreeEx(m_process.Get(), m_address, 0, MEM_RELEASE);
}

// The offset is not checked against the allocated size; callers keep offset plus size within it.
bool RemoteMemory::Write(SIZE_T offset, const void* data, SIZE_T size) const {
  return ::WriteProcessMemory(m_process.Get(), At(offset), data, size, nullptr) != FALSE;
}

bool RemoteMemory::Read(SIZE_T offset, void* data, SIZE_T size) const {
  return ::ReadProcessMemory(m_process.Get(), At(offset), data, size, nullptr) != FALSE;
}

int RemoteListView::ItemCount() const { return static_cast<int>(::SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0)); }

std::wstring RemoteListView::ItemText(int item, int column) const {
  constexpr int kChars = 1024;
  // Puts the text behind the structure, rounded up to a multiple of 16, so one block serves both:
  // a structure of 72 bytes would put the text at 80.
  const SIZE_T textOffset = (sizeof(LVITEMW) + 15) & ~static_cast<SIZE_T>(15);
  RemoteMemory block(m_list, textOffset + kChars * sizeof(wchar_t));
  if (!block.Ok()) return std::wstring();
  LVITEMW lvi{};
  // LVM_GETITEMTEXTW takes the row from wParam and only the column and text buffer from the
  // structure, so no mask is set.
  lvi.iSubItem = column;
  lvi.pszText = reinterpret_cast<LPWSTR>(block.At(textOffset));
  lvi.cchTextMax = kChars;
  if (!block.Write(0, &lvi, sizeof(lvi))) return std::wstring();
  const auto len = static_cast<int>(
      ::SendMessageW(m_list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(block.At(0))));
  if (len <= 0) return std::wstring();
  // The answer is the length without the final zero, so exactly that many characters are copied
  // back and no terminator is needed.
  std::vector<wchar_t> text(static_cast<size_t>(len));
  if (!block.Read(textOffset, text.data(), text.size() * sizeof(wchar_t))) return std::wstring();
  return std::wstring(text.data(), text.size());
}

bool RemoteListView::Checked(int item) const {
  const auto state =
      static_cast<UINT>(::SendMessageW(m_list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_STATEIMAGEMASK));
  // The state image index lies in bits 12 to 15: 0x2000 gives 2, checked; 0x1000 gives 1,
  // unchecked; 0 means the row has no check box.
  return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

int RemoteListView::ColumnWidth(int column) const {
  return static_cast<int>(::SendMessageW(m_list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

int RemoteListView::HeaderItemCount() const {
  auto header = reinterpret_cast<HWND>(::SendMessageW(m_list, LVM_GETHEADER, 0, 0));
  // A list view without a header control counts as having no header items.
  if (header == nullptr) return 0;
  return static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
}

}  // namespace orvotest
