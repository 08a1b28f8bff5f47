#include "vcl/Forms.h"

#include <commctrl.h>
#include <objbase.h>

#include <vector>

#include "system/Assert.h"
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
  if (Application != nullptr && Application->m_mainForm == this) Application->m_mainForm = nullptr;
}

void TForm::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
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
  while (m_modalResult == mrNone && HandleAllocated()) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      quitCode = msg.wParam;
      break;
    }
    if (got == -1) break;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  m_bInModal = false;
  const int result = m_modalResult != mrNone ? m_modalResult : mrCancel;
  // Enabled again before hiding, so activation goes back to the window that had it.
  for (HWND wnd : state.disabled) {
    if (::IsWindow(wnd)) ::EnableWindow(wnd, TRUE);
  }
  if (HandleAllocated()) Hide();
  if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
  return result;
}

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

void TForm::Synchronize(const std::function<void()>& fn) {
  if (::GetCurrentThreadId() == m_threadId) {
    fn();
    return;
  }
  // Creating the window here would give it to the calling thread.
  ORVO_ASSERT(HandleAllocated());
  ::SendMessageW(Handle(), CM_SYNCHRONIZE, 0, reinterpret_cast<LPARAM>(&fn));
}

void TForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Captured, so a drag of the window keeps getting moves when the cursor outruns it.
  if (HandleAllocated()) ::SetCapture(Handle());
  TWinControl::MouseDown(button, shift, x, y);
}

void TForm::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseUp(button, shift, x, y);
  if (HandleAllocated() && ::GetCapture() == Handle()) ::ReleaseCapture();
}

void TForm::WndProc(TMessage& msg) {
  switch (msg.Msg) {
    case CM_SYNCHRONIZE:
      try {
        (*reinterpret_cast<const std::function<void()>*>(msg.LParam))();
      } catch (...) {
        if (Application != nullptr) Application->HandleException();
      }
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
    default:
      break;
  }
  TWinControl::WndProc(msg);
}

// ---------------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication() : TComponent(nullptr), m_threadId(::GetCurrentThreadId()) {
  if (Application == nullptr) Application = this;
}

TApplication::~TApplication() {
  // The forms go first (the base destructor would delete them after Application is cleared).
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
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
  const bool hadMainForm = m_mainForm != nullptr;
  if (m_mainForm != nullptr && !m_mainForm->Visible()) {
    m_mainForm->Show();
    ::SetForegroundWindow(m_mainForm->Handle());
  }
  MSG msg;
  while (!m_bTerminated) {
    if (hadMainForm && (m_mainForm == nullptr || !m_mainForm->HandleAllocated())) break;
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      m_bTerminated = true;
      break;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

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
      m_bTerminated = true;
      break;
    }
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
  const size_t slash = title.find_last_of(L"\\/");
  if (slash != std::wstring::npos) title.erase(0, slash + 1);
  const size_t dot = title.find_last_of(L'.');
  if (dot != std::wstring::npos) title.erase(dot);
  ::MessageBoxW(nullptr, e.Message().c_str(), title.c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

void TApplication::HandleException() {
  if (!std::current_exception()) return;
  try {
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

int ScreenWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }

int ScreenHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

}  // namespace vcl
