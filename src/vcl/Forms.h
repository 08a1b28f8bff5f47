#pragma once
// Forms (top-level windows) and the application object that runs the message loop.

#include <windows.h>

#include <functional>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Exception.h"

namespace vcl {

// The dots per inch every form's layout is designed for: its positions, sizes and font heights are
// pixels at 96 dpi (100 %), scaled to the window's DPI.
constexpr int kDesignDpi = 96;

class TForm : public TWinControl {
public:
  // The window class is registered under windowClassName (for example L"TMainForm").
  TForm(TComponent* owner, const wchar_t* windowClassName);
  ~TForm() override;

  void Show();
  void Hide();
  // During ShowModal: ends it with mrCancel. The main form: destroys its window, which ends
  // TApplication::Run. Any other form: hides it.
  void Close();
  // Disables the thread's other top-level windows, shows the form and runs a nested message loop until
  // ModalResult is set (or the thread is asked to quit: mrCancel, and the quit request is posted again).
  int ShowModal();
  int ModalResult() const { return m_modalResult; }
  void SetModalResult(int result) { m_modalResult = result; }

  void SetClientSize(int width, int height);

  // The DPI the form is laid out for; kDesignDpi until told otherwise. Storing it moves nothing: the
  // owner scales the controls (ChangeScale) and the skin images itself.
  int PixelsPerInch() const { return m_pixelsPerInch; }
  void SetPixelsPerInch(int dpi) { m_pixelsPerInch = dpi; }
  // A length of the 96-dpi design at the form's DPI.
  int Scale(int designLength) const { return ::MulDiv(designLength, m_pixelsPerInch, kDesignDpi); }
  // The controls of the form, not the form itself: its size follows its skin, its place the system's
  // suggestion (WM_DPICHANGED) or its centring.
  void ChangeScale(int to, int from) override;
  int ClientWidth();
  int ClientHeight();

  TNotifyEvent OnCreate;  // fired by TApplication::CreateForm after the constructor

  // Runs fn on the form's thread: directly there, otherwise through SendMessage, so the caller waits.
  // An exception inside fn is shown on the form's thread and does not reach the caller.
  void Synchronize(const std::function<void()>& fn);

  void WndProc(TMessage& msg) override;

  // Tab and Shift+Tab move the focus through the tab order, and arrow keys count as keyboard use (focus
  // marks show from then on). Forms add their own keys (Escape, Enter) and call this for the rest.
  bool DialogKey(WORD key, TShiftState shift, bool repeat) override;
  // Moves the focus from current (null: from nowhere) to the next (forward) or previous enabled, visible
  // child with TabStop, wrapping around; false when there is none.
  bool SelectNext(TWinControl* current, bool forward);
  // The child that takes the focus whenever the form gets it: the one last given it through the form, or
  // else the first of the tab order.
  TWinControl* ActiveControl() const;
  void SetActiveControl(TWinControl* control);
  // The keyboard has been used: focus marks show on this form from now on.
  void ShowFocusCues();

  // The client area, named by the form's caption; its texts and controls are its children.
  long AccessibleRole() const override;

protected:
  // WM_DPICHANGED (the window moved to a monitor of another DPI, or the user changed the scale): the
  // form stores the new DPI, scales its controls and takes the suggested window rectangle. Forms whose
  // images depend on the DPI load them anew first and then call this.
  virtual void DpiChanged(int dpi, const RECT& suggested);
  // The system's colours, its visual theme or its high-contrast setting changed (WM_SYSCOLORCHANGE,
  // WM_THEMECHANGED, WM_SETTINGCHANGE for SPI_SETHIGHCONTRAST): forms that draw in them look again.
  virtual void SystemColorsChanged() {}
  // Borderless popup, hidden until shown.
  void CreateParams(TCreateParams& params) override;
  // The focus goes on to ActiveControl.
  void DoEnter() override;
  void VisibleChanged() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void ClientToWindowSize(int& width, int& height);
  // Runs every function that Synchronize calls are waiting on, oldest first.
  void RunSynchronized();

  std::wstring m_className;
  DWORD m_threadId;
  int m_modalResult = mrNone;
  int m_pixelsPerInch = kDesignDpi;
  bool m_bInModal = false;
  TWinControl* m_activeControl = nullptr;  // one of the form's children, or null
  std::mutex m_syncLock;
  std::vector<const std::function<void()>*> m_syncPending;  // each owned by its waiting Synchronize call
};

class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  // COM (apartment-threaded, kept for the process) for the calling thread, and the common controls.
  void Initialize();
  bool MainFormOnTaskBar = false;

  // new T(this, args...); the first form created so becomes the main form; then the form's OnCreate fires.
  template <class T, class... Args>
  void CreateForm(T*& ref, Args&&... args) {
    ref = new T(this, std::forward<Args>(args)...);
    if (m_mainForm == nullptr) m_mainForm = ref;
    if (ref->OnCreate) ref->OnCreate(ref);
  }

  // Shows the main form (if it is not visible) and runs the message loop until the main form's window
  // is destroyed, Terminate is called or the thread gets WM_QUIT.
  void Run();
  // Posts the quit request; Run ends when it takes it.
  void Terminate();
  bool Terminated() const { return m_bTerminated; }
  // Handles every message waiting in the thread's queue, then returns.
  void ProcessMessages();

  // Message box whose title is the program file's name without extension.
  void ShowException(const Exception& e);
  // Inside a catch block: shows a vcl::Exception as it is, any other exception as one with an empty
  // message.
  void HandleException();
  // Tests route shown exceptions here instead of a message box; an empty function restores the box.
  void SetExceptionHook(std::function<void(const Exception&)> hook) { m_exceptionHook = std::move(hook); }

  std::wstring ExeName() const;
  TForm* MainForm() const { return m_mainForm; }

private:
  friend class TForm;

  TForm* m_mainForm = nullptr;
  DWORD m_threadId;
  bool m_bTerminated = false;
  std::function<void(const Exception&)> m_exceptionHook;
};

// The application object of the process; set by the first TApplication constructed.
extern TApplication* Application;

// The form a control lies on (the control itself if it is one): with topForm the outermost form of its
// parent chain, otherwise the nearest; null when there is none.
TForm* GetParentForm(TControl* control, bool topForm = true);

POINT CursorPos();
// The DPI a window is shown at (its monitor's, for a per-monitor aware program), found through the
// functions of Windows 10 where they exist and the screen's logical pixels elsewhere.
int WindowDpi(HWND wnd);
// The system's DPI (the primary monitor's at sign-in), known before any window exists.
int SystemDpi();
int ScreenWidth();
int ScreenHeight();

}  // namespace vcl
