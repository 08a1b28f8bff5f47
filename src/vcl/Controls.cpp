#include "vcl/Controls.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "vcl/Accessible.h"
#include "vcl/Exception.h"
#include "vcl/Forms.h"
#include "vcl/VclMessages.h"

namespace vcl {

namespace {

constexpr wchar_t kTooltipProp[] = L"OrvoVclTooltip";

// One tooltip window per top-level window, shared by all of its controls: a top-level window is costly to
// make (under Wine each one is an X window), and one is enough to show any control's hint.
HWND SharedTooltip(HWND root) {
  if (root == nullptr) return nullptr;
  HWND tip = static_cast<HWND>(::GetPropW(root, kTooltipProp));
  // The property may outlive the tooltip it names, so the handle is checked before it is used
  // again.
  if (tip != nullptr && ::IsWindow(tip)) return tip;
  tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, root, nullptr,
                          ::GetModuleHandleW(nullptr), nullptr);
  // A failed creation is not recorded, so the next control that needs a hint tries again.
  if (tip != nullptr) ::SetPropW(root, kTooltipProp, tip);
  return tip;
}

constexpr wchar_t kParkingClass[] = L"TOrvoParkingWindow";

// The object behind each subclassed system control, for FromHandle: its window procedure may have been
// subclassed again since (a tooltip does that), so the procedure alone cannot tell. Kept here rather than
// in a window property, which is a round trip to the window server under Wine.
class SubclassedControls {
public:
  // Called once for each subclassed window, and undone by Remove when the window goes or is
  // unbound.
  void Add(HWND wnd, TWinControl* control) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_controls.push_back({wnd, control});
  }
  void Remove(HWND wnd) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_controls.erase(
        std::remove_if(m_controls.begin(), m_controls.end(), [wnd](const Entry& entry) { return entry.wnd == wnd; }),
        m_controls.end());
  }
  // The lock covers the list only, not the life of the control that is returned.
  TWinControl* Find(HWND wnd) const {
    const std::lock_guard<std::mutex> hold(m_lock);
    for (const Entry& entry : m_controls) {
      if (entry.wnd == wnd) return entry.control;
    }
    return nullptr;
  }

private:
  // A window has a handful of them: a list searched in order is all it takes.
  struct Entry {
    HWND wnd;
    TWinControl* control;
  };
  // Mutable so that the const Find can lock it. The list is shared by all threads of the process,
  // and each of them may have windows.
  mutable std::mutex m_lock;
  std::vector<Entry> m_controls;
};

SubclassedControls& Subclassed() {
  // Made at first use, which does not depend on the order in which static objects are initialised.
  static SubclassedControls controls;
  return controls;
}

void EnsureCommonControls() {
  static std::once_flag once;
  // The common control classes must be registered before a window of one is made; CreateHandle
  // therefore calls this first, and only the first call does the work.
  std::call_once(once, [] {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);
  });
}

// Exceptions never leave a window procedure: the application object shows them.
void HandleEscapedException() {
  // Showing an exception can itself throw. The inner catch swallows that, because nothing may
  // unwind through the system's calling frames.
  try {
    if (Application != nullptr) Application->HandleException();
  } catch (...) {
  }
}

}  // namespace

bool IsOnThisThreadsStack(const void* address, size_t size) {
  // Asked of the system, not read: the region of the address, and that of this thread's stack.
  const int local = 0;
  // Regions of one reservation share an allocation base, so an address with the same base as a
  // local variable lies in the same stack.
  MEMORY_BASIC_INFORMATION stack{}, region{};
  if (::VirtualQuery(&local, &stack, sizeof(stack)) == 0 || ::VirtualQuery(address, &region, sizeof(region)) == 0)
    return false;
  // The whole range has to fit in the committed region: with a region ending at 0x5000, 24 bytes
  // at 0x4FF0 would end at 0x5008 and are refused.
  const auto end = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
  return region.State == MEM_COMMIT && region.AllocationBase == stack.AllocationBase &&
         reinterpret_cast<uintptr_t>(address) + size <= end;
}

namespace {

bool IsOwnProcessWindow(HWND wnd) {
  // Stays 0 if the handle names no window, which matches no running program.
  DWORD pid = 0;
  ::GetWindowThreadProcessId(wnd, &pid);
  return pid == ::GetCurrentProcessId();
}

// Whether a notification's address may be read: sent by this thread (a child control's own), or lying on
// this thread's stack, where the common controls build the notifications they send while handling a
// message another process sent them (such as a row's check set from outside).
bool MayReadNotification(LPARAM address) {
  return !::InSendMessage() || IsOnThisThreadsStack(reinterpret_cast<const void*>(address), sizeof(NMHDR));
}

// Hands a notification that a child sent to its parent back to the child's object as CN_*.
bool ForwardControlMessage(TMessage& msg, TWinControl* receiver) {
  // True means that the child answered and msg.Result holds its answer; false leaves the message
  // to the caller's own handling. A WM_COMMAND from a menu or accelerator has no window in LParam
  // and so ends as false.
  HWND child = nullptr;
  bool colorMessage = false;
  switch (msg.Msg) {
    case WM_COMMAND:
      child = reinterpret_cast<HWND>(msg.LParam);
      break;
    case WM_NOTIFY:
      if (msg.LParam != 0) child = reinterpret_cast<NMHDR*>(msg.LParam)->hwndFrom;
      break;
    case WM_DRAWITEM:
      if (msg.LParam != 0) child = reinterpret_cast<DRAWITEMSTRUCT*>(msg.LParam)->hwndItem;
      break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      child = reinterpret_cast<HWND>(msg.LParam);
      colorMessage = true;
      break;
    default:
      return false;
  }
  if (child == nullptr) return false;
  TWinControl* control = TWinControl::FromHandle(child);
  // A control is never handed its own message back, which would loop, and one being torn down no
  // longer takes any.
  if (control == nullptr || control == receiver || control->IsDestroying()) return false;
  // The parameters stay the same and only the number is shifted, so the child can tell its own
  // notification from one sent by its children.
  TMessage forwarded{msg.Msg + CN_BASE, msg.WParam, msg.LParam, 0};
  if (control->WindowProc)
    control->WindowProc(forwarded);
  else
    control->WndProc(forwarded);
  // A colour request that the child leaves alone gets the parent's default colours.
  if (colorMessage && forwarded.Result == 0) return false;
  msg.Result = forwarded.Result;
  return true;
}

LRESULT CALLBACK ParkingWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  // Checked before forwarding, because finding the child already reads the structure behind
  // lParam.
  if (msg == WM_NOTIFY && !MayReadNotification(lParam)) return ::DefWindowProcW(wnd, msg, wParam, lParam);
  try {
    // A parked control still sends its notifications to its parent window. There is no parent
    // object here, hence the null receiver.
    if (ForwardControlMessage(m, nullptr)) return m.Result;
  } catch (...) {
    HandleEscapedException();
    return 0;
  }
  return ::DefWindowProcW(wnd, msg, wParam, lParam);
}

// Child controls whose parent is not known yet live under this hidden window of their thread.
HWND ParkingWindow() {
  // One for each thread, since a window gets its messages on the thread that made it. It is made
  // again if it has been destroyed.
  thread_local HWND parking = nullptr;
  if (parking != nullptr && ::IsWindow(parking)) return parking;
  HINSTANCE inst = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // The class belongs to the whole process, so a second thread finds it registered and only makes
  // its window.
  if (!::GetClassInfoExW(inst, kParkingClass, &wc)) {
    wc.lpfnWndProc = ParkingWindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = kParkingClass;
    ::RegisterClassExW(&wc);
  }
  parking =
      ::CreateWindowExW(WS_EX_TOOLWINDOW, kParkingClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, inst, nullptr);
  return parking;
}

}  // namespace

// Lists the numbers whose LParam DispatchToControl must not trust to be an address or handle meant
// for this process.
bool IsUnmarshaledAddressMessage(UINT msg) {
  switch (msg) {
    case WM_NOTIFY:
    case CN_NOTIFY:
    case CN_COMMAND:
    case CN_DRAWITEM:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORSTATIC:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
      return true;
    default:
      return false;
  }
}

LRESULT DispatchToControl(TWinControl* control, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  (void)wnd;
  // The result starts at 0, which is also the answer for a message that is dropped or whose
  // handler throws before setting one.
  TMessage m{msg, wParam, lParam, 0};
  // Their address is the sender's own: only notifications this thread sends (a child control's) are read.
  // The CN_ numbers are handed over by direct call alone; from outside they mean nothing.
  if (IsUnmarshaledAddressMessage(msg) && (msg != WM_NOTIFY || !MayReadNotification(lParam))) {
    // An unreadable WM_NOTIFY still goes to the class's own procedure, but no code of the layer
    // looks at it. The CN_ numbers are simply answered with 0.
    if (msg == WM_NOTIFY) control->DefaultHandler(m);
    return m.Result;
  }
  try {
    // While a control is being torn down its derived parts are gone: only the class's own handling runs.
    if (control->m_bDestroying || !control->WindowProc)
      control->DefaultHandler(m);
    else
      control->WindowProc(m);
  } catch (...) {
    HandleEscapedException();
  }
  return m.Result;
}

// The one window procedure of the layer's own window classes.
LRESULT CALLBACK LayerWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages that come before WM_NCCREATE find no object yet and take the default path below.
  TWinControl* control = nullptr;
  if (msg == WM_NCCREATE) {
    control = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (control != nullptr) {
      ::SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
      // Set before CreateWindowExW returns, so that handlers of the messages sent during creation
      // can already use the handle.
      control->m_hWnd = wnd;
    }
  } else {
    control = reinterpret_cast<TWinControl*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
  }
  if (control == nullptr) return ::DefWindowProcW(wnd, msg, wParam, lParam);
  // The last message of a window. The link is cut first and the object told afterwards; the
  // default procedure is then called without touching the object again.
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    control->HandleDestroyed();
    return ::DefWindowProcW(wnd, msg, wParam, lParam);
  }
  return DispatchToControl(control, wnd, msg, wParam, lParam);
}

// The subclass procedure of every system control the layer creates. Its object sits in the window's
// user data, which a system class leaves to the program: reading it stays in the process, where a window
// property or the common controls' subclass list is a round trip to the window server under Wine, at
// every message the control gets.
LRESULT CALLBACK LayerSubclassProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<TWinControl*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
  if (control == nullptr) {
    // Unbound already: the class's own procedure answers.
    const auto classProc = reinterpret_cast<WNDPROC>(::GetClassLongPtrW(wnd, GCLP_WNDPROC));
    return ::CallWindowProcW(classProc, wnd, msg, wParam, lParam);
  }
  // Copied now because the object is not touched any more after HandleDestroyed below.
  const WNDPROC classProc = control->m_classWndProc;
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    // The system may give the same handle value to a later window, which must not be taken for
    // this control.
    Subclassed().Remove(wnd);
    control->HandleDestroyed();
    return ::CallWindowProcW(classProc, wnd, msg, wParam, lParam);
  }
  return DispatchToControl(control, wnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {
  // The virtual call lets a derived class react to a changed font, for example by handing it to
  // its window.
  m_font.OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
  // Taking itself off the list also clears the parent's capture and hover pointers, which would
  // otherwise dangle.
  if (m_parent != nullptr) m_parent->RemoveControl(this);
  m_parent = nullptr;
}

// A parent deletes the children still on its list when it is destroyed, so passing a control to a
// parent also passes on its lifetime. Null takes it back out.
void TControl::SetParent(TWinControl* parent) {
  if (parent == m_parent) return;
  if (m_parent != nullptr) m_parent->RemoveControl(this);
  m_parent = parent;
  if (m_parent != nullptr) m_parent->InsertControl(this);
  Invalidate();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // May alter the width and height, so it runs before the comparison: a request corrected back to
  // the present size changes nothing.
  if (!CheckNewSize(width, height)) return;
  if (left == m_left && top == m_top && width == m_width && height == m_height) return;
  // Both the old and the new place need repainting, hence one call before the fields change and
  // one after. The fields are stored before BoundsChanged because the hook reads them.
  Invalidate();
  StoreBounds(left, top, width, height);
  BoundsChanged();
  Invalidate();
}

// Changes the fields only, without moving a window or calling a hook. That makes it fit for
// constructors and for taking over bounds the window already has.
void TControl::StoreBounds(int left, int top, int width, int height) {
  m_left = left;
  m_top = top;
  m_width = width;
  m_height = height;
}

bool TControl::CheckNewSize(int& width, int& height) {
  int w = width, h = height;
  if (!CanResize(w, h)) return false;
  int autoW = w, autoH = h;
  // An automatic size differing from the request has to pass CanResize a second time. If 100 by 20
  // is asked for and CanAutoSize turns it into 80 by 24, then 80 by 24 is put to CanResize. The
  // caller's values are written only once accepted.
  const bool accepted =
      !m_bAutoSize || (CanAutoSize(autoW, autoH) && autoW == w && autoH == h) || CanResize(autoW, autoH);
  if (!accepted) return false;
  width = autoW;
  height = autoH;
  return true;
}

bool TControl::CanAutoSize(int&, int&) { return true; }

bool TControl::CanResize(int&, int&) { return true; }

void TControl::SetAutoSize(bool autoSize) {
  if (autoSize == m_bAutoSize) return;
  m_bAutoSize = autoSize;
  if (m_bAutoSize) AdjustSize();
}

// Asks for the present bounds again; only a size corrected by CheckNewSize makes this have an
// effect.
void TControl::AdjustSize() { SetBounds(m_left, m_top, m_width, m_height); }

void TControl::SetEnabled(bool enabled) {
  if (enabled == m_bEnabled) return;
  // Stored before the hook runs, since the window version reads the field to enable or disable its
  // window.
  m_bEnabled = enabled;
  EnabledChanged();
}

void TControl::SetVisible(bool visible) {
  if (visible == m_bVisible) return;
  // Invalidate below does not look at this field, so the area is repainted both when a control
  // appears and when it goes.
  m_bVisible = visible;
  VisibleChanged();
  Invalidate();
}

void TControl::SetCaption(const std::wstring& caption) {
  if (caption == m_caption) return;
  m_caption = caption;
  CaptionChanged();
}

void TControl::SetHint(const std::wstring& hint) {
  if (hint == m_hint) return;
  m_hint = hint;
  HintChanged();
}

void TControl::SetShowHint(bool show) {
  if (show == m_bShowHint) return;
  m_bShowHint = show;
  HintChanged();
}

void TControl::FontChanged() { Invalidate(); }

void TControl::ChangeScale(int to, int from) {
  // A base of 0 must not reach MulDiv, which answers a division by zero with -1. From 96 to 120, a
  // left edge of 8 becomes 10 and a width of 75 becomes 94, rounded to the nearest.
  if (to == from || to <= 0 || from <= 0) return;
  m_font.SetHeight(::MulDiv(m_font.Height(), to, from));
  SetBounds(::MulDiv(m_left, to, from), ::MulDiv(m_top, to, from), ::MulDiv(m_width, to, from),
            ::MulDiv(m_height, to, from));
}

void TControl::BringToFront() {
  if (m_parent != nullptr) {
    // The end of the list is the front: it is painted last and asked first for the mouse. Removing
    // also drops a capture or hover held through the parent.
    m_parent->RemoveControl(this);
    m_parent->InsertControl(this);
  }
  Invalidate();
}

void TControl::Invalidate() {
  // A control without a window is drawn on its parent, so its rectangle there is invalidated. With
  // csOpaque the background is not erased, as the control covers it itself.
  if (m_parent == nullptr || !m_parent->HandleAllocated()) return;
  RECT r{m_left, m_top, m_left + m_width, m_top + m_height};
  ::InvalidateRect(m_parent->Handle(), &r, (m_controlStyle & csOpaque) ? FALSE : TRUE);
}

bool TControl::MouseCapture() const {
  // A control with a window can hold the system's capture itself. One without shares its parent's,
  // so the parent must hold the capture and name this control as its target.
  if (auto* self = dynamic_cast<const TWinControl*>(this))
    return self->m_hWnd != nullptr && ::GetCapture() == self->m_hWnd;
  return m_parent != nullptr && m_parent->m_captureControl == this && m_parent->m_hWnd != nullptr &&
         ::GetCapture() == m_parent->m_hWnd;
}

void TControl::SetMouseCapture(bool capture) {
  if (auto* self = dynamic_cast<TWinControl*>(this)) {
    if (self->m_hWnd == nullptr) return;
    if (capture)
      ::SetCapture(self->m_hWnd);
    else if (::GetCapture() == self->m_hWnd)
      ::ReleaseCapture();
    return;
  }
  if (m_parent == nullptr || m_parent->m_hWnd == nullptr) return;
  if (capture) {
    ::SetCapture(m_parent->m_hWnd);
    m_parent->m_captureControl = this;
  } else if (m_parent->m_captureControl == this) {
    // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED at once. Only the
    // control that holds the capture may give it up.
    m_parent->m_captureControl = nullptr;
    if (::GetCapture() == m_parent->m_hWnd) ::ReleaseCapture();
  }
}

void TControl::MouseMessage(UINT msg, WPARAM wParam, int x, int y) {
  TShiftState shift = GET_KEYSTATE_WPARAM(wParam);
  // The message's own flags cover Shift, Ctrl and the buttons but not Alt, so that key is asked
  // for separately.
  if (::GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  bool doubleClick = false;
  switch (msg) {
    case WM_LBUTTONDBLCLK:
      // Without csDoubleClicks the second press counts as an ordinary one, so two quick clicks
      // give two Click calls.
      doubleClick = (m_controlStyle & csDoubleClicks) != 0;
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      // Held until the button is released, so the release arrives even when the pointer has left
      // the control.
      if (m_controlStyle & csCaptureMouse) SetMouseCapture(true);
      if (doubleClick) {
        DblClick();
        MouseDown(mbLeft, shift | ssDouble, x, y);
      } else {
        // Only remembered here; the click happens on release. A double click does not set it, so
        // its release raises no further Click.
        if (m_controlStyle & csClickEvents) m_bClicked = true;
        MouseDown(mbLeft, shift, x, y);
      }
      break;
    case WM_LBUTTONUP:
      if (m_controlStyle & csCaptureMouse) SetMouseCapture(false);
      if (m_bClicked) {
        // Cleared before the call, so that a handler that runs its own message loop does not find
        // a click still pending.
        m_bClicked = false;
        // Coordinates are relative to the control: a release outside cancels the click. MouseUp
        // follows in either case, so the control has to outlive its Click handler.
        if (x >= 0 && y >= 0 && x < m_width && y < m_height) Click();
      }
      MouseUp(mbLeft, shift, x, y);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      MouseDown(mbRight, msg == WM_RBUTTONDBLCLK ? shift | ssDouble : shift, x, y);
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      MouseDown(mbMiddle, msg == WM_MBUTTONDBLCLK ? shift | ssDouble : shift, x, y);
      break;
    case WM_RBUTTONUP:
      MouseUp(mbRight, shift, x, y);
      break;
    case WM_MBUTTONUP:
      MouseUp(mbMiddle, shift, x, y);
      break;
    case WM_MOUSEMOVE:
      MouseMove(shift, x, y);
      break;
    default:
      break;
  }
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  // A move has no button of its own; mbLeft only fills the parameter, and shift tells which
  // buttons are held.
  if (OnMouseMove) OnMouseMove(this, mbLeft, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

// ---------------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  // Messages pass through this function object, so it can be replaced to see them first; the
  // replacement has to call the earlier one to keep the normal handling.
  WindowProc = [this](TMessage& msg) { WndProc(msg); };
}

TWinControl::~TWinControl() {
  // The whole tree is marked before anything goes, so that messages sent during the teardown get
  // only the class's own handling.
  BeginDestroy();
  while (!m_controls.empty()) {
    TControl* last = m_controls.back();
    m_controls.pop_back();
    // Taken off the list and detached before the delete, so that the child's destructor does not
    // reach back into this list.
    last->m_parent = nullptr;
    delete last;
  }
  DestroyHandle();
}

void TWinControl::BeginDestroy() {
  m_bDestroying = true;
  for (TControl* control : m_controls) {
    if (auto* winControl = dynamic_cast<TWinControl*>(control)) winControl->BeginDestroy();
  }
}

TControl* TWinControl::Controls(int i) const {
  if (i < 0 || i >= ControlCount()) return nullptr;
  return m_controls[static_cast<size_t>(i)];
}

// Does not look for duplicates; callers take the control off its earlier list first.
void TWinControl::InsertControl(TControl* control) { m_controls.push_back(control); }

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(m_controls.begin(), m_controls.end(), control);
  if (it != m_controls.end()) m_controls.erase(it);
  // Both pointers name children without owning them and must not outlive the child's place in the
  // list.
  if (m_captureControl == control) m_captureControl = nullptr;
  if (m_mouseControl == control) m_mouseControl = nullptr;
}

TWinControl* TWinControl::FromHandle(HWND wnd) {
  // User data of another process's window would be an address without meaning here.
  if (wnd == nullptr || !::IsWindow(wnd) || !IsOwnProcessWindow(wnd)) return nullptr;
  if (TWinControl* control = Subclassed().Find(wnd)) return control;
  // The procedure registered for the class is compared, not the window's current one, which a
  // tooltip may have replaced. The result is null before the object is bound and after it is
  // unbound.
  if (reinterpret_cast<WNDPROC>(::GetClassLongPtrW(wnd, GCLP_WNDPROC)) == LayerWindowProc)
    return reinterpret_cast<TWinControl*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
  return nullptr;
}

HWND TWinControl::Handle() {
  // Creation can throw. During creation, before the window has reported its handle, this returns
  // null.
  if (m_hWnd == nullptr) CreateHandle();
  return m_hWnd;
}

void TWinControl::CreateParams(TCreateParams& params) {
  params.Caption = Caption();
  params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (Visible()) params.Style |= WS_VISIBLE;
  if (!Enabled()) params.Style |= WS_DISABLED;
  params.ExStyle = 0;
  params.X = Left();
  params.Y = Top();
  params.Width = Width();
  params.Height = Height();
  // Asking for the parent's handle creates the parent's window if it has none, and so on up the
  // chain.
  params.WndParent = Parent() != nullptr ? Parent()->Handle() : nullptr;
}

namespace {

// True when the class is (now) one of the layer's own; false for a system or foreign class. A class that
// cannot be registered throws: a window of it cannot be made.
bool EnsureLayerClass(const std::wstring& name) {
  HINSTANCE inst = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (::GetClassInfoExW(inst, name.c_str(), &wc)) return wc.lpfnWndProc == LayerWindowProc;
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = LayerWindowProc;
  wc.hInstance = inst;
  wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = name.c_str();
  if (::RegisterClassExW(&wc) == 0) {
    throw Exception(L"Failed to register the window class " + name + L" (" + std::to_wstring(::GetLastError()) + L")");
  }
  return true;
}

// What the system said of a window it did not make. Wine's window creation fails without a code when no
// display driver serves the desktop; the code left from an earlier call (the class lookup's 1411, "class
// does not exist") would blame the class.
std::wstring WindowFailureText(DWORD error) {
  if (error == ERROR_SUCCESS) return L"no error code: the desktop may have no display";
  return std::to_wstring(error);
}

}  // namespace

void TWinControl::CreateHandle() {
  if (m_hWnd != nullptr || m_bCreating) return;
  EnsureCommonControls();
  m_bCreating = true;
  TCreateParams params;
  CreateParams(params);
  if (m_hWnd != nullptr) {  // the parent's creation made this one on the way
    m_bCreating = false;
    return;
  }
  if (params.WinClassName.empty()) params.WinClassName = L"TOrvoWinControl";
  bool ownClass = false;
  try {
    ownClass = EnsureLayerClass(params.WinClassName);
  } catch (...) {
    m_bCreating = false;
    throw;
  }
  const bool child = (params.Style & WS_CHILD) != 0;
  if (child && params.WndParent == nullptr) params.WndParent = ParkingWindow();
  HMENU menu = child ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId())) : nullptr;
  ::SetLastError(ERROR_SUCCESS);
  HWND wnd = ::CreateWindowExW(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
                               params.X, params.Y, params.Width, params.Height, params.WndParent, menu,
                               ::GetModuleHandleW(nullptr), ownClass ? this : nullptr);
  m_bCreating = false;
  if (wnd == nullptr) {
    m_hWnd = nullptr;  // bound at WM_NCCREATE to a window that is gone
    throw Exception(L"Failed to create a window of class " + params.WinClassName + L" (" +
                    WindowFailureText(::GetLastError()) + L")");
  }
  if (!ownClass) {
    m_hWnd = wnd;
    m_bSubclassed = true;
    ::SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Subclassed().Add(wnd, this);
    m_classWndProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LayerSubclassProc)));
  }
  ::SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetSharedFont(Font())), FALSE);
  if (child) {
    m_uiState = static_cast<WORD>(::SendMessageW(::GetParent(wnd), WM_QUERYUISTATE, 0, 0));
  } else {
    // A new top-level window hides its focus marks until the keyboard is used, unless the user asked
    // the system to show them always.
    BOOL cues = FALSE;
    ::SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
    m_uiState = cues ? 0 : UISF_HIDEFOCUS | UISF_HIDEACCEL;
  }
  HandleCreated();
  UpdateTooltip();
  for (TControl* control : m_controls) {
    auto* winControl = dynamic_cast<TWinControl*>(control);
    if (winControl == nullptr) continue;
    if (winControl->HandleAllocated())
      ::SetParent(winControl->m_hWnd, m_hWnd);
    else
      winControl->CreateHandle();
  }
}

void TWinControl::DestroyHandle() {
  if (m_hWnd == nullptr) return;
  // Kept in a local because destroying the window clears the field through WM_NCDESTROY and
  // HandleDestroyed. If the field is still set afterwards, the call failed.
  HWND wnd = m_hWnd;
  ::DestroyWindow(wnd);
  if (m_hWnd != nullptr) {  // not destroyed (another thread's window): at least unbind it
    if (m_bSubclassed) {
      ::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_classWndProc));
      Subclassed().Remove(wnd);
    }
    ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    HandleDestroyed();
  }
}

void TWinControl::HandleDestroyed() {
  // Comes first, since the tooltip knows the control by its window handle.
  RemoveTooltip();
  m_hWnd = nullptr;
}

void TWinControl::DefaultHandler(TMessage& msg) {
  // Child notifications and the layer's private messages mean nothing to the window class.
  if ((msg.Msg >= CN_BASE && msg.Msg < CN_BASE + 0x400) || m_hWnd == nullptr) {
    msg.Result = 0;
    return;
  }
  // A system control's behaviour lies in the procedure it had before subclassing; the default
  // window procedure would leave it without any.
  if (m_bSubclassed)
    msg.Result = ::CallWindowProcW(m_classWndProc, m_hWnd, msg.Msg, msg.WParam, msg.LParam);
  else
    msg.Result = ::DefWindowProcW(m_hWnd, msg.Msg, msg.WParam, msg.LParam);
}

namespace {

// Wheel messages are not among them: their position is in screen coordinates, while routing needs
// client ones.
bool IsMouseButtonOrMove(UINT msg) {
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

// Key messages do not carry the state of the modifier keys, so it is asked for. A negative value
// means the key is down.
TShiftState KeyboardShift() {
  TShiftState shift = 0;
  if (::GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (::GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
  if (::GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

// Rows of the off-screen frame a double-buffered paint composes at a time.
constexpr int kPaintBandHeight = 128;

// A 32-bit top-down DIB section selected into a memory context for one paint.
class PaintFrame {
public:
  PaintFrame(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts the first row at the top.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap.Reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!m_bitmap) return;
    m_dc.Reset(::CreateCompatibleDC(nullptr));
    if (m_dc) m_selection.emplace(m_dc.Get(), m_bitmap.Get());
  }
  // Null unless the bitmap, the context and the selection all succeeded; WMPaint then draws
  // straight to the window.
  HDC Dc() const { return m_selection ? m_dc.Get() : nullptr; }

private:
  rook::ScopedBitmap m_bitmap;
  rook::ScopedDC m_dc;
  std::optional<rook::SelectObjectScope> m_selection;  // after m_dc: deselected before the context goes
};

// Saves a context's state for one scope (origin, clip region, selected objects).
class SavedDC {
public:
  explicit SavedDC(HDC dc) : m_dc(dc), m_saved(::SaveDC(dc)) {}
  ~SavedDC() {
    // Restoring to the saved number also undoes saves made and left open since.
    if (m_saved != 0) ::RestoreDC(m_dc, m_saved);
  }
  // A copy would restore the same state twice.
  SavedDC(const SavedDC&) = delete;
  SavedDC& operator=(const SavedDC&) = delete;

private:
  HDC m_dc;
  int m_saved;
};

}  // namespace

void TWinControl::WndProc(TMessage& msg) {
  switch (msg.Msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // The child concerned is asked first. If it gives no answer, the message goes on to Dispatch
      // like any other.
      if (ForwardControlMessage(msg, this)) return;
      break;
    default:
      // A child without a window lies on this one's surface, so it gets the mouse before the
      // control itself. Subclassed controls skip this and the steps below, as the system's control
      // handles its own surface.
      if (!m_bSubclassed && IsMouseButtonOrMove(msg.Msg) && RouteToGraphicControl(msg)) {
        msg.Result = 0;
        return;
      }
      if (!m_bSubclassed && (UIStateMessage(msg) || AccessibleObjectMessage(msg))) return;
      break;
  }
  Dispatch(msg);
}

bool TWinControl::AccessibleObjectMessage(TMessage& msg) {
  // The object id is a number, never an address (the message's wParam is the system's own).
  if (msg.Msg != WM_GETOBJECT || static_cast<LONG>(msg.LParam) != OBJID_CLIENT || AccessibleRole() == 0) return false;
  msg.Result = AccessibleClientResult(m_hWnd, msg.WParam);
  // A zero result counts as not handled, so the default procedure still gets to answer.
  return msg.Result != 0;
}

// Raises the events belonging to a message. A case that breaks still passes the message to the
// class at the end, while one that returns withholds it.
void TWinControl::Dispatch(TMessage& msg) {
  const auto shift = static_cast<TShiftState>(GET_KEYSTATE_WPARAM(msg.WParam));
  const int x = GET_X_LPARAM(msg.LParam);
  const int y = GET_Y_LPARAM(msg.LParam);
  switch (msg.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      // The layer's own windows get the full treatment with capture and clicks; a system control
      // takes the branch below, where double clicks raise no event.
      if (!m_bSubclassed) {
        MouseMessage(msg.Msg, msg.WParam, x, y);
        break;
      }
      // A system control presses, captures and clicks by itself: only the events are ours.
      switch (msg.Msg) {
        case WM_LBUTTONDOWN:
          MouseDown(mbLeft, shift, x, y);
          break;
        case WM_RBUTTONDOWN:
          MouseDown(mbRight, shift, x, y);
          break;
        case WM_MBUTTONDOWN:
          MouseDown(mbMiddle, shift, x, y);
          break;
        case WM_MOUSEMOVE:
          MouseMove(shift, x, y);
          break;
        case WM_LBUTTONUP:
          MouseUp(mbLeft, shift, x, y);
          break;
        case WM_RBUTTONUP:
          MouseUp(mbRight, shift, x, y);
          break;
        case WM_MBUTTONUP:
          MouseUp(mbMiddle, shift, x, y);
          break;
        default:
          break;
      }
      break;
    case WM_MOUSELEAVE:
      TrackMouseControl(nullptr);
      break;
    case WM_CAPTURECHANGED:
      // When the window takes the capture it already has, LParam names the window itself and the
      // target is kept.
      if (reinterpret_cast<HWND>(msg.LParam) != m_hWnd) m_captureControl = nullptr;
      break;
    case WM_CANCELMODE:
      // The button's release may never arrive after this, so a pending click is dropped.
      m_bClicked = false;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      WORD key = static_cast<WORD>(msg.WParam);
      // Bit 30 of LParam is set when the key was already down, that is, on a repeat. Dialog keys
      // come before the control's own handler, and one that is used goes no further.
      if (msg.Msg == WM_KEYDOWN && DialogKey(key, KeyboardShift(), (msg.LParam & (1 << 30)) != 0)) {
        msg.Result = 0;
        return;
      }
      if (msg.Msg == WM_KEYDOWN || msg.Msg == WM_SYSKEYDOWN)
        KeyDown(key, KeyboardShift());
      else
        KeyUp(key, KeyboardShift());
      // A handler sets the key to 0 to swallow it; any other value it leaves there is what the
      // class gets.
      if (key == 0) {
        msg.Result = 0;
        return;
      }
      msg.WParam = key;
      break;
    }
    case WM_SETFOCUS:
      DoEnter();
      break;
    case WM_KILLFOCUS:
      DoExit();
      break;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      if (!m_bSubclassed) {
        // Returns without the default procedure, since WMPaint has done all the painting.
        WMPaint(msg);
        return;
      }
      break;
    case WM_ERASEBKGND:
      // Double buffered, the frame is erased instead (see WMPaint).
      if (m_bDoubleBuffered && !m_bErasingFrame) {
        // Claims the background as done, so that nothing is erased on screen before the finished
        // frame arrives.
        msg.Result = 1;
        return;
      }
      break;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(msg.LParam);
      // A minimised window reports a parking position, not a place of its own.
      if (pos != nullptr && m_hWnd != nullptr && !::IsIconic(m_hWnd)) {
        // Starts from the stored bounds because the position and size fields mean nothing when
        // their flag says they did not change. The result is only stored: the window is already
        // there, and moving it again would be a loop.
        int left = Left(), top = Top(), width = Width(), height = Height();
        if (!(pos->flags & SWP_NOMOVE)) {
          left = pos->x;
          top = pos->y;
        }
        if (!(pos->flags & SWP_NOSIZE)) {
          width = pos->cx;
          height = pos->cy;
        }
        StoreBounds(left, top, width, height);
      }
      // Keeps the field right when the window is shown or hidden by a direct system call.
      if (pos != nullptr && (pos->flags & SWP_SHOWWINDOW)) StoreVisible(true);
      if (pos != nullptr && (pos->flags & SWP_HIDEWINDOW)) StoreVisible(false);
      break;
    }
    case WM_SETTEXT:
      // The class goes first because its result tells whether the text was taken; only then is the
      // stored caption changed.
      DefaultHandler(msg);
      if (msg.Result) StoreCaption(msg.LParam != 0 ? reinterpret_cast<const wchar_t*>(msg.LParam) : L"");
      return;
    default:
      break;
  }
  DefaultHandler(msg);
}

void TWinControl::WMPaint(TMessage& msg) {
  msg.Result = 0;
  if (msg.WParam != 0) {  // WM_PRINTCLIENT, or a paint into a given context
    // Goes straight into the given context, with no BeginPaint and no off-screen frame.
    HDC dc = reinterpret_cast<HDC>(msg.WParam);
    PaintWindow(dc);
    PaintControls(dc);
    return;
  }
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (dc == nullptr) return;
  const RECT area = ps.rcPaint;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  std::optional<PaintFrame> frame;
  // The invalid area is composed band by band in one frame of a band's height: a frame of the whole
  // window would add its full size to the process's peak memory at every full repaint.
  if (m_bDoubleBuffered && width > 0 && height > 0) frame.emplace(width, std::min(height, kPaintBandHeight));
  if (frame && frame->Dc() != nullptr) {
    HDC frameDc = frame->Dc();
    // For an area from 10 to 300 the bands start at 10, 138 and 266 and are 128, 128 and 34 rows
    // high. Each pass paints everything again and keeps only its own rows.
    for (int top = area.top; top < area.bottom; top += kPaintBandHeight) {
      const int bandHeight = std::min(kPaintBandHeight, static_cast<int>(area.bottom) - top);
      // Its origin puts client coordinates in place; the frame's edges clip what lies outside the band.
      ::SetViewportOrgEx(frameDc, -area.left, -top, nullptr);
      // Lets the erase message through to the class for this one call. The frame still holds the
      // previous band, so each band has to be erased anew.
      m_bErasingFrame = true;
      ::SendMessageW(m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(frameDc), 0);
      m_bErasingFrame = false;
      PaintWindow(frameDc);
      PaintControls(frameDc);
      ::BitBlt(dc, area.left, top, width, bandHeight, frameDc, area.left, top, SRCCOPY);
    }
  } else {
    PaintWindow(dc);
    PaintControls(dc);
  }
  ::EndPaint(m_hWnd, &ps);
}

void TWinControl::PaintControls(HDC dc) {
  RECT clip{};
  // On an error the clip box says nothing, and every visible control is then painted.
  const int clipKind = ::GetClipBox(dc, &clip);
  for (size_t i = 0; i < m_controls.size(); ++i) {
    auto* control = dynamic_cast<TGraphicControl*>(m_controls[i]);
    // Controls with a window get their own paint message. The others are drawn in list order, so a
    // later one covers an earlier one.
    if (control == nullptr || !control->Visible() || control->Width() <= 0 || control->Height() <= 0) continue;
    const RECT bounds{control->Left(), control->Top(), control->Left() + control->Width(),
                      control->Top() + control->Height()};
    RECT common{};
    if (clipKind != ERROR && !::IntersectRect(&common, &bounds, &clip)) continue;
    // Restores the origin and clip region at the end of each turn. The origin is shifted and not
    // set, because a band of the off-screen frame already has an offset of its own.
    SavedDC saved(dc);
    ::OffsetViewportOrgEx(dc, control->Left(), control->Top(), nullptr);
    ::IntersectClipRect(dc, 0, 0, control->Width(), control->Height());
    control->PaintOn(dc);
  }
}

TControl* TWinControl::GraphicControlAt(int x, int y) const {
  // Backwards, so that the control painted last, which is the one on top, is found first. Hidden
  // and disabled ones let the mouse through.
  for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
    TControl* control = *it;
    if (dynamic_cast<TGraphicControl*>(control) == nullptr || !control->Visible() || !control->Enabled()) continue;
    if (x >= control->Left() && y >= control->Top() && x < control->Left() + control->Width() &&
        y < control->Top() + control->Height())
      return control;
  }
  return nullptr;
}

bool TWinControl::RouteToGraphicControl(const TMessage& msg) {
  const int x = GET_X_LPARAM(msg.LParam);
  const int y = GET_Y_LPARAM(msg.LParam);
  TControl* under = GraphicControlAt(x, y);
  // Hovering follows the pointer even while another control holds the capture.
  if (msg.Msg == WM_MOUSEMOVE) TrackMouseControl(under);
  TControl* target = m_captureControl != nullptr ? m_captureControl : under;
  if (target == nullptr) return false;
  // A pointer at x 50 over a control whose left edge is 30 arrives as 20. Under capture the values
  // can be negative or beyond its size.
  target->MouseMessage(msg.Msg, msg.WParam, x - target->Left(), y - target->Top());
  return true;
}

void TWinControl::TrackMouseControl(TControl* hovered) {
  if (hovered == m_mouseControl) return;
  TControl* previous = m_mouseControl;
  // Stored before the handlers run, so that a move arriving meanwhile compares with the new state.
  m_mouseControl = hovered;
  if (previous != nullptr) previous->MouseLeave();
  // Compared again because the leave handler may have removed the control, which clears the field.
  // The system's request for a leave message is good for one message only, so it is made at each
  // entry.
  if (m_mouseControl != nullptr && m_mouseControl == hovered) {
    m_mouseControl->MouseEnter();
    // Leaving the window leaves the control too.
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hWnd, HOVER_DEFAULT};
    ::TrackMouseEvent(&track);
  }
}

bool TWinControl::DialogKey(WORD key, TShiftState shift, bool repeat) {
  // Passed up from parent to parent until an override uses the key; at the top without one, the
  // key counts as unused.
  return Parent() != nullptr && Parent()->DialogKey(key, shift, repeat);
}

bool TWinControl::UIStateMessage(TMessage& msg) {
  switch (msg.Msg) {
    case WM_QUERYUISTATE:
      msg.Result = m_uiState;
      return true;
    case WM_CHANGEUISTATE:
      // A request climbs to the top-level window, which then sends the update down to all windows
      // below it, so they change together.
      if ((::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_CHILD) != 0 && ::GetParent(m_hWnd) != nullptr)
        ::SendMessageW(::GetParent(m_hWnd), WM_CHANGEUISTATE, msg.WParam, 0);
      else
        ::SendMessageW(m_hWnd, WM_UPDATEUISTATE, msg.WParam, 0);
      msg.Result = 0;
      return true;
    case WM_UPDATEUISTATE: {
      // The low word says what to do and the high word which flags it concerns. With both marks
      // hidden the state is 3; clearing the focus flag, 1, leaves 2.
      const WORD flags = HIWORD(msg.WParam) & (UISF_HIDEFOCUS | UISF_HIDEACCEL | UISF_ACTIVE);
      WORD state = m_uiState;
      if (LOWORD(msg.WParam) == UIS_SET || LOWORD(msg.WParam) == UIS_INITIALIZE)
        state = static_cast<WORD>(state | flags);
      else if (LOWORD(msg.WParam) == UIS_CLEAR)
        state = static_cast<WORD>(state & ~flags);
      const bool changed = state != m_uiState;
      m_uiState = state;
      // Handed down even when unchanged here: a child made later may still hold the old state.
      for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessageW(child, WM_UPDATEUISTATE, msg.WParam, 0);
      if (changed) UIStateChanged();
      msg.Result = 0;
      return true;
    }
    default:
      return false;
  }
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  // The key is passed by reference: a handler can replace it or set it to 0, and Dispatch acts on
  // the value left here.
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::Update() {
  if (m_hWnd != nullptr) ::UpdateWindow(m_hWnd);
}

void TWinControl::PaintTo(HDC dc, int x, int y) {
  // Creates the window if needed, because the drawing is done by the window itself, in answer to
  // WM_PRINT.
  if (Handle() == nullptr) return;
  SavedDC saved(dc);
  ::OffsetViewportOrgEx(dc, x, y, nullptr);
  ::IntersectClipRect(dc, 0, 0, Width(), Height());
  ::SendMessageW(m_hWnd, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
}

void TWinControl::SetControlId(int id) {
  TControl::SetControlId(id);
  // Only a child window has a numeric id. Without a window the base's stored value is used at
  // creation.
  if (m_hWnd != nullptr && (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_CHILD))
    ::SetWindowLongPtrW(m_hWnd, GWLP_ID, id);
}

void TWinControl::SetParent(TWinControl* parent) {
  if (parent == Parent()) return;
  // The lists are changed first; the window follows according to what both sides have. Under a
  // parent with a window this one is moved or created. Otherwise an existing child window is
  // parked until the parent's CreateHandle fetches it.
  TControl::SetParent(parent);
  if (parent != nullptr && parent->HandleAllocated()) {
    if (m_hWnd != nullptr) {
      ::SetParent(m_hWnd, parent->m_hWnd);
      m_uiState = parent->m_uiState;  // made under another parent: the new one's focus cues
    } else {
      CreateHandle();
    }
  } else if (m_hWnd != nullptr && (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_CHILD)) {
    ::SetParent(m_hWnd, ParkingWindow());
  }
}

void TWinControl::FontChanged() {
  // Without a window nothing is lost, as CreateHandle sends the current font.
  if (m_hWnd != nullptr) ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetSharedFont(Font())), TRUE);
}

void TWinControl::ChangeScale(int to, int from) {
  TControl::ChangeScale(to, from);
  // The base call returns early on such values but does not stop this method, which would still
  // walk the children.
  if (to == from || to <= 0 || from <= 0) return;
  // A copy: the list must not change under the loop.
  const std::vector<TControl*> controls = m_controls;
  for (TControl* control : controls) control->ChangeScale(to, from);
}

void TWinControl::BringToFront() {
  TControl::BringToFront();
  // The base reorders the list, which counts for controls without a window; the order of real
  // windows is the system's and has to be changed as well.
  if (m_hWnd != nullptr) ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::Invalidate() {
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, (ControlStyle() & csOpaque) ? FALSE : TRUE);
}

void TWinControl::SetFocus() {
  if (m_hWnd != nullptr) ::SetFocus(m_hWnd);
}

void TWinControl::BoundsChanged() {
  // The move comes back as WM_WINDOWPOSCHANGED, which stores the bounds the window really took.
  if (m_hWnd != nullptr)
    ::SetWindowPos(m_hWnd, nullptr, Left(), Top(), Width(), Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::EnabledChanged() {
  if (m_hWnd != nullptr) ::EnableWindow(m_hWnd, Enabled() ? TRUE : FALSE);
}

void TWinControl::VisibleChanged() {
  // Shown without activating it, so that the focus stays where it is.
  if (m_hWnd != nullptr) ::ShowWindow(m_hWnd, Visible() ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::CaptionChanged() {
  // Returns as WM_SETTEXT, which stores the same caption without calling this hook again.
  if (m_hWnd != nullptr) ::SetWindowTextW(m_hWnd, Caption().c_str());
}

void TWinControl::HintChanged() { UpdateTooltip(); }

void TWinControl::UpdateTooltip() {
  if (m_hWnd == nullptr) return;
  if (!ShowHint() || Hint().empty()) {
    RemoveTooltip();
    return;
  }
  // A copy, because the structure takes a pointer that is not const.
  std::wstring text = Hint();
  TOOLINFOW info{};
  info.cbSize = sizeof(info);
  // The id is a window handle, and the tooltip subclasses that window to follow the mouse by
  // itself.
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  HWND parent = ::GetParent(m_hWnd);
  info.hwnd = parent != nullptr ? parent : m_hWnd;
  info.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
  info.lpszText = &text[0];
  // A tool is known by its owner window and its id together. After a change of parent the old
  // entry no longer matches, so it is removed and a new one added, perhaps to another window's
  // tooltip.
  if (m_hTooltip != nullptr && ::IsWindow(m_hTooltip) && m_hTooltipOwner == info.hwnd) {
    ::SendMessageW(m_hTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    return;
  }
  RemoveTooltip();
  m_hTooltip = SharedTooltip(::GetAncestor(m_hWnd, GA_ROOT));
  if (m_hTooltip == nullptr) return;
  m_hTooltipOwner = info.hwnd;
  ::SendMessageW(m_hTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void TWinControl::RemoveTooltip() {
  if (m_hTooltip != nullptr && ::IsWindow(m_hTooltip)) {
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    // The owner it was registered with, not the present parent, or the entry would not be found.
    // Only the entry goes; the tooltip window itself is shared with other controls.
    info.hwnd = m_hTooltipOwner;
    info.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    ::SendMessageW(m_hTooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
  m_hTooltip = nullptr;
  m_hTooltipOwner = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// TCustomControl

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

// Marks the control while its canvas still exists, so that a paint arriving later in the
// destruction no longer reaches the virtual Paint.
TCustomControl::~TCustomControl() { BeginDestroy(); }

void TCustomControl::PaintWindow(HDC dc) {
  // The context is borrowed for this one paint. It is let go on both ways out, so that the canvas
  // does not keep a handle that is no longer valid.
  m_canvas.SetHandle(dc);
  try {
    Paint();
  } catch (...) {
    m_canvas.SetHandle(nullptr);
    throw;
  }
  m_canvas.SetHandle(nullptr);
}

// ---------------------------------------------------------------------------------------------------
// TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::PaintOn(HDC dc) {
  // The parent has already moved the origin to this control's corner and clipped to its size, so
  // Paint draws from 0, 0.
  m_canvas.SetHandle(dc);
  try {
    Paint();
  } catch (...) {
    m_canvas.SetHandle(nullptr);
    throw;
  }
  m_canvas.SetHandle(nullptr);
}

}  // namespace vcl
