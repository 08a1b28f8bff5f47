#include "vcl/Forms.h"

#include <commctrl.h>
#include <objbase.h>
#include <oleacc.h>

#include <algorithm>
#include <vector>

#include "system/Assert.h"
#include "system/ModuleExport.h"
#include "system/ProgramPath.h"
#include "vcl/VclMessages.h"

namespace vcl {

TApplication* Application = nullptr;

// ---------------------------------------------------------------------------------------------------
// TForm

TForm::TForm(TComponent* owner, const wchar_t* windowClassName)
    : TWinControl(owner),
      m_className(windowClassName != nullptr ? windowClassName : L"TForm"),
      m_threadId(::GetCurrentThreadId()) {
  StoreVisible(false);
  StoreBounds(0, 0, 320, 240);
}

TForm::~TForm() {
  // Run compares this pointer with null before each message, so a deleted main form ends the loop
  // instead of being dereferenced.
  if (Application != nullptr && Application->m_mainForm == this) Application->m_mainForm = nullptr;
}

void TForm::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  // Replaces the base style. Without a caption the last two flags draw nothing, but they let the
  // taskbar button offer the window menu and minimise the form.
  params.Style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
  if (!Enabled()) params.Style |= WS_DISABLED;
  params.ExStyle = 0;
  // The main form is not constructed yet while its own constructor creates the window.
  const bool mainForm =
      Application != nullptr && (Application->MainForm() == nullptr || Application->MainForm() == this);
  if (mainForm && Application->MainFormOnTaskBar) params.ExStyle |= WS_EX_APPWINDOW;
  params.WndParent = nullptr;
  params.WinClassName = m_className;
}

void TForm::Show() {
  // The stored flag alone is not enough: the window may not exist yet or may have been hidden, and
  // then it must really be shown.
  if (Visible() && HandleAllocated() && ::IsWindowVisible(Handle())) {
    BringToFront();
    return;
  }
  SetVisible(true);
}

void TForm::Hide() { SetVisible(false); }

void TForm::VisibleChanged() {
  if (Visible())
    ::ShowWindow(Handle(), SW_SHOWNORMAL);
  else if (HandleAllocated())
    ::ShowWindow(Handle(), SW_HIDE);
}

void TForm::Close() {
  // Tested before the main form case, so a main form shown modally only ends its modal loop;
  // ShowModal then hides it.
  if (m_bInModal) {
    m_modalResult = mrCancel;
    return;
  }
  if (Application != nullptr && Application->MainForm() == this) {
    // Posted, so that a click handler of one of the form's own controls can close it.
    if (HandleAllocated()) ::PostMessageW(Handle(), CM_RELEASE, 0, 0);
    return;
  }
  Hide();
}

namespace {

struct EnumState {
  HWND self;
  std::vector<HWND> disabled;
};

// Records just the windows it disables itself. If A is already disabled by modal form B and B
// opens C, only B is recorded, so A stays disabled when C ends.
BOOL CALLBACK DisableOther(HWND wnd, LPARAM lParam) {
  auto* state = reinterpret_cast<EnumState*>(lParam);
  if (wnd != state->self && ::IsWindowVisible(wnd) && ::IsWindowEnabled(wnd)) {
    ::EnableWindow(wnd, FALSE);
    state->disabled.push_back(wnd);
  }
  return TRUE;
}

}  // namespace

int TForm::ShowModal() {
  // A second run on the same form would reset the result that the outer loop is waiting for.
  ORVO_ASSERT(!m_bInModal);
  m_modalResult = mrNone;
  EnumState state{Handle(), {}};
  ::EnumThreadWindows(::GetCurrentThreadId(), DisableOther, reinterpret_cast<LPARAM>(&state));
  Show();
  ::SetForegroundWindow(Handle());
  m_bInModal = true;
  bool quit = false;
  WPARAM quitCode = 0;
  MSG msg;
  // A window destroyed by one of the dispatched messages ends the loop too; otherwise it would
  // wait for an answer nobody can give.
  while (m_modalResult == mrNone && HandleAllocated()) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      quitCode = msg.wParam;
      break;
    }
    if (got == -1) break;
    if (IsUnmarshaledAddressMessage(msg.message)) continue;  // posted: never by our own controls
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  m_bInModal = false;
  // Still mrNone when the loop ended through a quit request, a failed GetMessage or the loss of
  // the window.
  const int result = m_modalResult != mrNone ? m_modalResult : mrCancel;
  // Enabled again before hiding, so activation goes back to the window that had it.
  for (HWND wnd : state.disabled) {
    // A recorded window may have been destroyed while the form was modal.
    if (::IsWindow(wnd)) ::EnableWindow(wnd, TRUE);
  }
  if (HandleAllocated()) Hide();
  // The nested loop has consumed WM_QUIT; without a new one the outer loop would go on waiting.
  if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
  return result;
}

// Turns a client size into the outer size in place. Before the window exists, the styles come from
// CreateParams, so the result matches the window to be created.
void TForm::ClientToWindowSize(int& width, int& height) {
  DWORD style, exStyle;
  if (HandleAllocated()) {
    style = static_cast<DWORD>(::GetWindowLongPtrW(Handle(), GWL_STYLE));
    exStyle = static_cast<DWORD>(::GetWindowLongPtrW(Handle(), GWL_EXSTYLE));
  } else {
    TCreateParams params;
    CreateParams(params);
    style = params.Style;
    exStyle = params.ExStyle;
  }
  RECT r{0, 0, width, height};
  ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
  // The frame pushes left and top below zero. With borders of 8 and a top of 31, 320 x 240 becomes
  // (-8, -31, 328, 248), that is 336 x 279.
  width = r.right - r.left;
  height = r.bottom - r.top;
}

void TForm::SetClientSize(int width, int height) {
  ClientToWindowSize(width, height);
  SetBounds(Left(), Top(), width, height);
}

int TForm::ClientWidth() {
  if (HandleAllocated()) {
    RECT r{};
    ::GetClientRect(Handle(), &r);
    return r.right - r.left;
  }
  // A client size of zero comes back as the frame alone, which is then taken off the stored outer
  // width: 336 - 16 = 320.
  int extraWidth = 0, extraHeight = 0;
  ClientToWindowSize(extraWidth, extraHeight);
  return Width() - extraWidth;
}

int TForm::ClientHeight() {
  if (HandleAllocated()) {
    RECT r{};
    ::GetClientRect(Handle(), &r);
    return r.bottom - r.top;
  }
  int extraWidth = 0, extraHeight = 0;
  ClientToWindowSize(extraWidth, extraHeight);
  return Height() - extraHeight;
}

// Queues only the address of fn, which stays valid because the caller does not return before its
// entry is out of the queue.
void TForm::Synchronize(const std::function<void()>& fn) {
  if (::GetCurrentThreadId() == m_threadId) {
    fn();
    return;
  }
  // Creating the window here would give it to the calling thread.
  ORVO_ASSERT(HandleAllocated());
  {
    // Released before the send: RunSynchronized takes the same lock on the form's thread while
    // this one waits, so holding it would deadlock.
    std::lock_guard<std::mutex> lock(m_syncLock);
    m_syncPending.push_back(&fn);
  }
  // The message carries nothing: any program can send it, so the work waits here, not in its parameters.
  ::SendMessageW(Handle(), CM_SYNCHRONIZE, 0, 0);
  std::lock_guard<std::mutex> lock(m_syncLock);  // not run when the window went meanwhile
  m_syncPending.erase(std::remove(m_syncPending.begin(), m_syncPending.end(), &fn), m_syncPending.end());
}

// Drains the whole queue, so one message may also run work queued by another thread; that thread's
// own message then finds nothing left.
void TForm::RunSynchronized() {
  for (;;) {
    const std::function<void()>* fn = nullptr;
    {
      // Held only to take the entry out, not while it runs, so other threads can queue work
      // meanwhile and fn may use Synchronize itself.
      std::lock_guard<std::mutex> lock(m_syncLock);
      if (m_syncPending.empty()) return;
      fn = m_syncPending.front();
      m_syncPending.erase(m_syncPending.begin());
    }
    // An exception must not unwind through the window procedure into the system, and one failure
    // must not keep the later entries from running.
    try {
      (*fn)();
    } catch (...) {
      if (Application != nullptr) Application->HandleException();
    }
  }
}

void TForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Captured, so a drag of the window keeps getting moves when the cursor outruns it.
  if (HandleAllocated()) ::SetCapture(Handle());
  TWinControl::MouseDown(button, shift, x, y);
}

void TForm::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseUp(button, shift, x, y);
  // Checked after the base call, whose handlers may have destroyed the window or given the capture
  // to another one.
  if (HandleAllocated() && ::GetCapture() == Handle()) ::ReleaseCapture();
}

namespace {

// Far beyond the scales Windows offers (100 % to 500 %): anything outside is no monitor's DPI.
constexpr int kMinDpi = kDesignDpi / 4;
// The accepted range is 24 to 768. The lower end also keeps zero out of m_pixelsPerInch, which is
// a divisor when the next change is scaled.
constexpr int kMaxDpi = kDesignDpi * 8;

}  // namespace

void TForm::WndProc(TMessage& msg) {
  switch (msg.Msg) {
    case CM_SYNCHRONIZE:
      RunSynchronized();
      msg.Result = 0;
      return;
    case CM_RELEASE:
      DestroyHandle();
      msg.Result = 0;
      return;
    case WM_CLOSE:
      Close();
      msg.Result = 0;
      return;
    case WM_DPICHANGED: {
      // The system sends it from this thread with the rectangle on its stack; any program can send it too,
      // with any address: then the window keeps its top-left corner and scales its size.
      const int dpi = HIWORD(msg.WParam);
      if (dpi >= kMinDpi && dpi <= kMaxDpi) {
        const auto* given = reinterpret_cast<const RECT*>(msg.LParam);
        RECT suggested{Left(), Top(), Left() + ::MulDiv(Width(), dpi, m_pixelsPerInch),
                       Top() + ::MulDiv(Height(), dpi, m_pixelsPerInch)};
        if (given != nullptr && IsOnThisThreadsStack(given, sizeof(RECT))) suggested = *given;
        DpiChanged(dpi, suggested);
      }
      msg.Result = 0;
      return;
    }
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      SystemColorsChanged();
      break;
    case WM_SETTINGCHANGE:
      if (msg.WParam == SPI_SETHIGHCONTRAST) SystemColorsChanged();
      break;
    default:
      break;
  }
  TWinControl::WndProc(msg);
}

void TForm::ChangeScale(int to, int from) {
  if (to == from || to <= 0 || from <= 0) return;
  // Walks a copy, so a child that changes the order of the controls while scaling cannot make the
  // loop skip or repeat one.
  const std::vector<TControl*> controls = [this] {
    std::vector<TControl*> all;
    for (int i = 0; i < ControlCount(); ++i) all.push_back(Controls(i));
    return all;
  }();
  for (TControl* control : controls) control->ChangeScale(to, from);
}

void TForm::DpiChanged(int dpi, const RECT& suggested) {
  const int old = m_pixelsPerInch;
  // Stored before anything is scaled, so code that runs during the resizing and calls Scale
  // already gets the new DPI.
  m_pixelsPerInch = dpi;
  // Through the design's own numbers: from any DPI at or above 96 that step gives them back exactly, so a
  // window moved back and forth between monitors never drifts by a rounding.
  ChangeScale(kDesignDpi, old);
  // As MulDiv rounds, a design length of 7 is 11 at 144 dpi (10.5 rounded up), and 11 * 96 / 144 =
  // 7.33 gives 7 again.
  ChangeScale(dpi, kDesignDpi);
  SetBounds(suggested.left, suggested.top, suggested.right - suggested.left, suggested.bottom - suggested.top);
  Invalidate();
}

namespace {

// Accepts null, so callers can pass a lookup result directly. The window itself is asked as well:
// IsWindowVisible also fails while a parent is hidden.
bool CanTakeFocus(TWinControl* control) {
  return control != nullptr && control->TabStop() && control->Enabled() && control->Visible() &&
         control->HandleAllocated() && ::IsWindowEnabled(control->Handle()) && ::IsWindowVisible(control->Handle());
}

}  // namespace

long TForm::AccessibleRole() const { return ROLE_SYSTEM_CLIENT; }

bool TForm::DialogKey(WORD key, TShiftState shift, bool repeat) {
  (void)repeat;
  switch (key) {
    case VK_TAB: {
      // Ctrl+Tab and Alt+Tab are reported as not handled.
      if ((shift & (ssCtrl | ssAlt)) != 0) return false;
      ShowFocusCues();
      // Stays null when no direct child has the focus; SelectNext then starts at one end of the
      // order.
      TWinControl* focused = nullptr;
      for (int i = 0; i < ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(Controls(i));
        if (child != nullptr && child->Focused()) focused = child;
      }
      SelectNext(focused, (shift & ssShift) == 0);
      return true;
    }
    case VK_RETURN: {
      // A held key repeats: only its first press counts, so one Enter cannot answer two questions.
      if (repeat) return true;
      // The focus may lie in another form of the thread, hence the IsChild test. Only a control
      // that calls itself a button is clicked; for others Enter stays unhandled.
      HWND focus = ::GetFocus();
      if (focus != nullptr && HandleAllocated() && ::IsChild(Handle(), focus) &&
          (::SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) != 0) {
        ::SendMessageW(focus, BM_CLICK, 0, 0);
        return true;
      }
      return false;
    }
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      ShowFocusCues();
      return false;
    default:
      return false;
  }
}

bool TForm::SelectNext(TWinControl* current, bool forward) {
  std::vector<TWinControl*> order;
  for (int i = 0; i < ControlCount(); ++i) {
    auto* child = dynamic_cast<TWinControl*>(Controls(i));
    // The current control is admitted even if it is disabled or hidden by now, so the search still
    // starts from its place.
    if (child != nullptr && (child == current || CanTakeFocus(child))) order.push_back(child);
  }
  // Stable, so children with equal TabOrder keep their order in the form.
  std::stable_sort(order.begin(), order.end(),
                   [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  if (order.empty()) return false;
  const auto at = std::find(order.begin(), order.end(), current);
  const auto n = static_cast<std::ptrdiff_t>(order.size());
  // Without a current control the start lies just outside the list: -1 steps forward to 0, n steps
  // back to n - 1.
  std::ptrdiff_t index = at == order.end() ? (forward ? -1 : n) : at - order.begin();
  for (std::ptrdiff_t step = 0; step < n; ++step) {
    // The added n keeps the remainder from being negative. With three controls, stepping back from
    // 0 gives (-1 + 3) % 3 = 2.
    index = ((forward ? index + 1 : index - 1) % n + n) % n;
    TWinControl* next = order[static_cast<size_t>(index)];
    // Needed for the current control, which was admitted unchecked. It comes up last, so it is
    // chosen again if no other qualifies.
    if (!CanTakeFocus(next)) continue;
    m_activeControl = next;
    next->SetFocus();
    return true;
  }
  return false;
}

// Compares addresses without following m_activeControl, so a pointer to a child that has been
// deleted does no harm here.
TWinControl* TForm::ActiveControl() const {
  for (int i = 0; i < ControlCount(); ++i) {
    if (Controls(i) == m_activeControl) return m_activeControl;
  }
  return nullptr;  // gone meanwhile
}

void TForm::SetActiveControl(TWinControl* control) {
  m_activeControl = control;
  // Moves the focus at once only if the form's own window holds it; otherwise DoEnter passes it on
  // later.
  if (control != nullptr && HandleAllocated() && ::GetFocus() == Handle() && CanTakeFocus(control)) control->SetFocus();
}

void TForm::ShowFocusCues() {
  // The default handling of this message passes the new state down to the child windows.
  if (HandleAllocated() && !FocusCuesShown())
    ::SendMessageW(Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

void TForm::DoEnter() {
  TWinControl::DoEnter();
  TWinControl* active = ActiveControl();
  // The remembered child may be gone, disabled or hidden by now; then the first usable one of the
  // tab order takes over.
  if (CanTakeFocus(active))
    active->SetFocus();
  else
    SelectNext(nullptr, true);
}

// ---------------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication() : TComponent(nullptr), m_threadId(::GetCurrentThreadId()) {
  if (Application == nullptr) Application = this;
}

TApplication::~TApplication() {
  // The forms go first (the base destructor would delete them after Application is cleared).
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  // A second application object never registered itself, so its end leaves the first in place.
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  // Kept for the life of the process: never uninitialised.
  (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&icc);
}

void TApplication::Run() {
  m_bTerminated = false;
  // Remembered because a null main form means two things: it was deleted, which ends the loop, or
  // there never was one, and then only a quit request or an error does.
  const bool hadMainForm = m_mainForm != nullptr;
  if (m_mainForm != nullptr && !m_mainForm->Visible()) {
    m_mainForm->Show();
    ::SetForegroundWindow(m_mainForm->Handle());
  }
  MSG msg;
  while (!m_bTerminated) {
    // Tested before waiting, since GetMessage could block for good once the main window is gone.
    if (hadMainForm && (m_mainForm == nullptr || !m_mainForm->HandleAllocated())) break;
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      m_bTerminated = true;
      break;
    }
    if (IsUnmarshaledAddressMessage(msg.message)) continue;  // posted: never by our own controls
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// PostQuitMessage reaches only the calling thread's queue, so another thread has to post WM_QUIT
// to the loop's thread.
void TApplication::Terminate() {
  // The loop that takes the quit request sets Terminated, so no stray WM_QUIT outlives Run.
  if (::GetCurrentThreadId() == m_threadId)
    ::PostQuitMessage(0);
  else
    ::PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit request is used up here; Run learns of it from this flag at its next test.
      m_bTerminated = true;
      break;
    }
    if (IsUnmarshaledAddressMessage(msg.message)) continue;  // posted: never by our own controls
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

std::wstring TApplication::ExeName() const { return GetModulePathW(); }

void TApplication::ShowException(const Exception& e) {
  if (m_exceptionHook) {
    m_exceptionHook(e);
    return;
  }
  std::wstring title = ExeName();
  // The folder goes first, so a dot in its name is not taken for the extension: C:\v1.2\tool gives
  // tool, and Demo.app.exe gives Demo.app.
  const size_t slash = title.find_last_of(L"\\/");
  if (slash != std::wstring::npos) title.erase(0, slash + 1);
  const size_t dot = title.find_last_of(L'.');
  if (dot != std::wstring::npos) title.erase(dot);
  ::MessageBoxW(nullptr, e.Message().c_str(), title.c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

void TApplication::HandleException() {
  // Rethrowing with no exception in flight would terminate the program.
  if (!std::current_exception()) return;
  try {
    // Rethrown to sort it by type here, so callers need no more than a catch (...).
    throw;
  } catch (const Exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(Exception(std::wstring()));
  }
}

TForm* GetParentForm(TControl* control, bool topForm) {
  TForm* form = nullptr;
  for (TControl* c = control; c != nullptr; c = c->Parent()) {
    if (auto* f = dynamic_cast<TForm*>(c)) {
      // Without the break each form further out replaces the last, which leaves the outermost.
      form = f;
      if (!topForm) break;
    }
  }
  return form;
}

POINT CursorPos() {
  POINT pt{0, 0};
  ::GetCursorPos(&pt);
  return pt;
}

int WindowDpi(HWND wnd) {
  // Windows 10 1607 and later; user32 is loaded in every process with a window.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up once per process; null on systems without the function.
  static const auto getDpiForWindow =
      rook::GetExport<GetDpiForWindowFn>(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
  if (getDpiForWindow != nullptr && wnd != nullptr) {
    const UINT dpi = getDpiForWindow(wnd);
    // Zero means the handle is not a valid window; the system's DPI answers instead.
    if (dpi > 0) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

int SystemDpi() {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  static const auto getDpiForSystem =
      rook::GetExport<GetDpiForSystemFn>(::GetModuleHandleW(L"user32.dll"), "GetDpiForSystem");
  if (getDpiForSystem != nullptr) {
    const UINT dpi = getDpiForSystem();
    if (dpi > 0) return static_cast<int>(dpi);
  }
  HDC screen = ::GetDC(nullptr);
  // Where the function is missing, the screen's device context gives the DPI, and failing that 96.
  const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

int ScreenWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }

int ScreenHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

}  // namespace vcl
