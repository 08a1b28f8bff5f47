/*
 * Drives another process's windows with messages and finds its dialogs by polling through
 * WaitUntil. Presses are either posted, which returns at once, or sent with a time limit, which
 * returns after the handler. A list view message that carries a structure needs it in the target's
 * memory, so the structure is built here, copied into a RemoteMemory block and passed by its
 * address there. Divider gestures are series of sent mouse messages; ColumnRightEdge supplies the
 * x they start from.
 */
#include "support/WindowDriver.h"

#include <commctrl.h>

#include <vector>

#include "support/WindowProbe.h"

namespace orvotest {

namespace {

// Cross-process messages get a time limit so that a hung program fails the test instead of hanging it.
LRESULT SendWithin(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Stays 0 when the call times out, so callers cannot tell a timeout from an answer of 0.
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(wnd, msg, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &result);
  return static_cast<LRESULT>(result);
}

// Travels through EnumWindows as the LPARAM: owner goes in, and found comes back, or stays null
// without a match.
struct OwnedSearch {
  HWND owner = nullptr;
  HWND found = nullptr;
};

BOOL CALLBACK FindOwnedDialog(HWND wnd, LPARAM param) {
  auto* search = reinterpret_cast<OwnedSearch*>(param);
  wchar_t cls[64] = {};
  ::GetClassNameW(wnd, cls, 64);
  // Hidden dialogs are passed over, so a dialog that is created but not yet shown is picked up by
  // a later poll.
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
  // Statics without text, such as icons, add no blank line: "A", "" and "B" give "A\nB".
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

bool HasVisibleTopWindow(DWORD pid) { return FindVisibleWindowOf(pid, nullptr) != nullptr; }

int CountTopWindows(const wchar_t* className, const wchar_t* title) {
  int count = 0;
  // Each search resumes behind the window found last. Hidden windows count as well.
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
  // After a timeout found may hold a dialog that exists but is still hidden, so visibility is
  // tested again.
  return found != nullptr && ::IsWindowVisible(found) ? found : nullptr;
}

HWND WaitForOwnedDialog(HWND owner, DWORD timeoutMs) {
  OwnedSearch search;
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
  // Posted straight to the dialog with no control handle, so the button itself is not involved;
  // true means only that the message was queued.
  return ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0) != FALSE;
}

bool ClickAndWait(HWND button) {
  DWORD_PTR result = 0;
  // Success is judged by whether the call completed in time, as BM_CLICK gives no useful answer of
  // its own.
  return ::SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 10000, &result) != 0;
}

bool SetRemoteCheck(HWND list, int item, bool checked) {
  RemoteMemory block(list, sizeof(LVITEMW));
  if (!block.Ok()) return false;
  LVITEMW lvi = {};
  // Limits the change to the state image, so selection and focus stay as they are. Image 2 is the
  // checked box and 1 the empty one, which makes state 0x2000 or 0x1000.
  lvi.stateMask = LVIS_STATEIMAGEMASK;
  lvi.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  if (!block.Write(0, &lvi, sizeof lvi)) return false;
  return SendWithin(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(block.At(0))) != 0;
}

std::wstring RemoteColumnCaption(HWND list, int column) {
  constexpr int kChars = 512;
  // The text buffer follows the structure at the next multiple of 16: a structure of 56 bytes
  // would put it at 64.
  const SIZE_T textOffset = (sizeof(LVCOLUMNW) + 15) & ~static_cast<SIZE_T>(15);
  RemoteMemory block(list, textOffset + kChars * sizeof(wchar_t));
  if (!block.Ok()) return {};
  LVCOLUMNW col = {};
  col.mask = LVCF_TEXT;
  // An address in the other process; it must not be dereferenced here.
  col.pszText = reinterpret_cast<LPWSTR>(block.At(textOffset));
  col.cchTextMax = kChars;
  const wchar_t empty = L'\0';
  if (!block.Write(0, &col, sizeof col) || !block.Write(textOffset, &empty, sizeof empty)) return {};
  if (SendWithin(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(block.At(0))) == 0) {
    return {};
  }
  std::vector<wchar_t> text(kChars, L'\0');
  if (!block.Read(textOffset, text.data(), text.size() * sizeof(wchar_t))) return {};
  // Ends the text inside the buffer even if the other side filled it completely.
  text.back() = L'\0';
  return text.data();
}

int ColumnRightEdge(HWND list, int column) {
  int right = 0;
  // Sums the widths up to and including column: widths 100, 50 and 80 give 150 for column 1. This
  // matches the screen while columns stand in index order and the list is not scrolled sideways.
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
  // The drag passes through the midpoint before its end: x = 150 and dx = 40 move to 170, then
  // 190. MK_LBUTTON marks the button as held during both moves.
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

}  // namespace orvotest
