/*
 * Checks forms and the application object: window creation, main form, modal and main message
 * loops, calls from other threads, exceptions in handlers, mouse events and DPI changes. The
 * fixture's hook collects the messages of reported exceptions in m_shown, where tests compare
 * them. Tests that enter a blocking loop post their click or quit request first, so that it waits
 * in the queue until the loop takes it out. The DPI tests build one layout with MakeLayout and
 * compare positions and sizes after WM_DPICHANGED.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

namespace {

class FormsTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_app.Initialize();
    m_app.SetExceptionHook([this](const Exception& e) { m_shown.push_back(e.Message()); });
  }

  // The form owns the button. All buttons get the same bounds and overlap when a form has two,
  // which does no harm because they are clicked by message and not by position.
  TButton* AddButton(TForm* form, TNotifyEvent onClick) {
    auto* button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 80, 25);
    button->OnClick = std::move(onClick);
    return button;
  }

  TApplication m_app;
  std::vector<std::wstring> m_shown;
};

// A dialog in the manner of a popup: owned by the main window, kept off the task bar.
class ToolDialog : public TForm {
public:
  // Takes two owners: the component owner decides who deletes the object, the window handle
  // decides which window the dialog belongs to.
  ToolDialog(TComponent* owner, HWND ownerWindow) : TForm(owner, L"TToolDialog"), m_ownerWindow(ownerWindow) {}

protected:
  void CreateParams(TCreateParams& params) override {
    // The base class fills the structure first; called last, it could overwrite the two changes.
    // For a popup window, WndParent names the owner and not a parent, which is why the test looks
    // for it with GW_OWNER.
    TForm::CreateParams(params);
    params.WndParent = m_ownerWindow;
    params.ExStyle |= WS_EX_TOOLWINDOW;
  }

private:
  HWND m_ownerWindow;
};

// Supplies the window class name itself, so that CreateForm can construct it from the owner alone.
class MainForm : public TForm {
public:
  explicit MainForm(TComponent* owner) : TForm(owner, L"TTestMainForm") {}
};

// Detects an OnCreate that fires too early. The handler copies `constructed`, which the
// constructor sets as its last step, so an event raised from inside the constructor would record
// false.
class CountingForm : public TForm {
public:
  explicit CountingForm(TComponent* owner) : TForm(owner, L"TCountingForm") {
    OnCreate = [this](TObject*) { createdAfterConstructor = constructed; };
    constructed = true;
  }
  bool constructed = false;
  bool createdAfterConstructor = false;
};

TEST_F(FormsTest, FormIsAHiddenBorderlessPopupOfItsOwnClass) {
  auto* form = new TForm(&m_app, L"TPlainForm");
  form->SetCaption(L"Orvo Suite 3 Setup");
  form->SetBounds(30, 40, 200, 100);
  HWND wnd = form->Handle();
  wchar_t cls[64] = {};
  ::GetClassNameW(wnd, cls, 64);
  EXPECT_STREQ(L"TPlainForm", cls);
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(wnd, GWL_STYLE));
  // The mask also contains WS_CAPTION and WS_THICKFRAME while the expected value does not, so the
  // comparison fails if the form has a title bar or a sizing border.
  EXPECT_EQ(static_cast<DWORD>(WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX),
            style & (WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_CAPTION | WS_THICKFRAME));
  EXPECT_FALSE(::IsWindowVisible(wnd));
  wchar_t title[64] = {};
  ::GetWindowTextW(wnd, title, 64);
  EXPECT_STREQ(L"Orvo Suite 3 Setup", title);
  form->Show();
  EXPECT_TRUE(::IsWindowVisible(wnd));
  EXPECT_TRUE(form->Visible());
  form->SetClientSize(300, 200);
  EXPECT_EQ(300, form->ClientWidth());
  EXPECT_EQ(200, form->ClientHeight());

  // A move made from outside is what Left and Top report.
  ::SetWindowPos(wnd, nullptr, 70, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(70, form->Left());
  EXPECT_EQ(80, form->Top());

  auto* dialog = new ToolDialog(&m_app, wnd);
  HWND dlg = dialog->Handle();
  EXPECT_EQ(wnd, ::GetWindow(dlg, GW_OWNER));
  EXPECT_TRUE(::GetWindowLongPtrW(dlg, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
}

TEST_F(FormsTest, CreateFormMakesTheFirstFormMainAndFiresOnCreateAfterConstruction) {
  CountingForm* first = nullptr;
  CountingForm* second = nullptr;
  m_app.CreateForm(first);
  m_app.CreateForm(second);
  EXPECT_EQ(first, m_app.MainForm());
  EXPECT_TRUE(first->createdAfterConstructor);
  EXPECT_TRUE(second->createdAfterConstructor);
  EXPECT_EQ(&m_app, first->Owner());
  // Deleting the main form directly must clear the application's pointer to it, or MainForm would
  // dangle.
  delete first;
  EXPECT_EQ(nullptr, m_app.MainForm());
}

TEST_F(FormsTest, ShowModalEndsWithTheResultAClickSets) {
  auto* mainForm = new TForm(&m_app, L"TModalMain");
  mainForm->Show();
  auto* dialog = new TForm(&m_app, L"TModalDialog");
  bool mainDisabledDuringModal = false;
  // Records the main window's state from inside the click, the one moment when the modal loop is
  // known to be running.
  TButton* ok = AddButton(dialog, [&](TObject*) {
    mainDisabledDuringModal = !::IsWindowEnabled(mainForm->Handle());
    dialog->SetModalResult(mrOk);
  });
  ::PostMessageW(ok->Handle(), BM_CLICK, 0, 0);
  // ShowModal blocks until a result is set, so the click had to be posted beforehand. Sent
  // instead, it would have run before the modal state began.
  EXPECT_EQ(mrOk, dialog->ShowModal());
  EXPECT_TRUE(mainDisabledDuringModal);
  EXPECT_TRUE(::IsWindowEnabled(mainForm->Handle()));
  EXPECT_FALSE(::IsWindowVisible(dialog->Handle()));

  // Reused: the result of the last run does not end the next one.
  TButton* close = AddButton(dialog, [&](TObject*) { dialog->Close(); });
  ::PostMessageW(close->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(mrCancel, dialog->ShowModal());
  ::PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
  // WM_CLOSE from outside must end the loop just as Close does, with mrCancel.
  EXPECT_EQ(mrCancel, dialog->ShowModal());
}

TEST_F(FormsTest, ShowModalPassesAQuitRequestOn) {
  auto* dialog = new TForm(&m_app, L"TQuitDialog");
  ::PostQuitMessage(7);
  // The modal loop consumes WM_QUIT, so it has to post it again with the same exit code. Otherwise
  // an outer Run would never learn that the program should end.
  EXPECT_EQ(mrCancel, dialog->ShowModal());
  MSG msg{};
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(7u, msg.wParam);
}

TEST_F(FormsTest, ClosingTheMainFormFromItsOwnButtonEndsRun) {
  MainForm* mainForm = nullptr;
  m_app.CreateForm(mainForm);
  bool visibleWhenClicked = false;
  TButton* close = AddButton(mainForm, [&](TObject*) {
    // The test never calls Show, so this proves that Run shows the main form before it handles the
    // click.
    visibleWhenClicked = ::IsWindowVisible(mainForm->Handle()) != FALSE;
    mainForm->Close();
  });
  ::PostMessageW(close->Handle(), BM_CLICK, 0, 0);
  m_app.Run();
  EXPECT_TRUE(visibleWhenClicked);
  // Closing destroys the windows but not the objects: both pointers are still used here, after Run
  // has returned. The button's object must also survive because its own click handler is what
  // closes the form.
  EXPECT_FALSE(mainForm->HandleAllocated());
  EXPECT_FALSE(close->HandleAllocated());
}

TEST_F(FormsTest, TerminateEndsRun) {
  MainForm* mainForm = nullptr;
  m_app.CreateForm(mainForm);
  TButton* quit = AddButton(mainForm, [&](TObject*) { m_app.Terminate(); });
  ::PostMessageW(quit->Handle(), BM_CLICK, 0, 0);
  m_app.Run();
  EXPECT_TRUE(m_app.Terminated());
  // Unlike closing the main form, Terminate leaves its window in place.
  EXPECT_TRUE(mainForm->HandleAllocated());
  MSG msg;
  EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // Run took the quit request
}

TEST_F(FormsTest, SynchronizeRunsOnTheFormsThreadAndKeepsExceptionsThere) {
  auto* form = new TForm(&m_app, L"TSyncForm");
  // Creates the window now, which ties it to this thread.
  form->Handle();
  const DWORD windowThread = ::GetCurrentThreadId();
  DWORD ranOn = 0;
  // Called on the form's own thread, where no message loop is running, so Synchronize must run the
  // function without waiting for one.
  form->Synchronize([&] { ranOn = ::GetCurrentThreadId(); });
  EXPECT_EQ(windowThread, ranOn);

  ranOn = 0;
  std::atomic<bool> done{false};
  bool workerGotException = false;
  std::thread worker([&] {
    form->Synchronize([&] { ranOn = ::GetCurrentThreadId(); });
    try {
      // The exception is thrown on the form's thread. It must end there in the hook, and the
      // worker's call must return normally.
      form->Synchronize([] { throw Exception(L"inside"); });
    } catch (...) {
      workerGotException = true;
    }
    done = true;
  });
  // The worker waits inside Synchronize until this thread handles messages, so joining right away
  // would deadlock. The 50 ms limit lets the loop notice `done` even when no further message
  // arrives.
  while (!done) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    m_app.ProcessMessages();
  }
  // After the join, the plain variables the worker wrote can be read without a lock.
  worker.join();
  EXPECT_EQ(windowThread, ranOn);
  EXPECT_FALSE(workerGotException);
  ASSERT_EQ(1u, m_shown.size());
  EXPECT_EQ(L"inside", m_shown[0]);
}

TEST_F(FormsTest, ExceptionsInHandlersAreShownNotPropagated) {
  auto* form = new TForm(&m_app, L"TThrowForm");
  TButton* framework = AddButton(form, [](TObject*) { throw Exception(L"Failed to start C:\\pkg\\InstDrv.exe (2)"); });
  TButton* other = AddButton(form, [](TObject*) { throw std::runtime_error("not ours"); });
  form->Show();
  ::SendMessageW(framework->Handle(), BM_CLICK, 0, 0);
  ::SendMessageW(other->Handle(), BM_CLICK, 0, 0);
  // Both sends returned, so neither exception left the window procedure.
  ASSERT_EQ(2u, m_shown.size());
  EXPECT_EQ(L"Failed to start C:\\pkg\\InstDrv.exe (2)", m_shown[0]);
  // An exception that is not the framework's own type is still reported, but with an empty text.
  EXPECT_EQ(L"", m_shown[1]);
}

TEST_F(FormsTest, MouseEventsOfTheClientAreaWithCaptureBetweenDownAndUp) {
  auto* form = new TForm(&m_app, L"TDragForm");
  form->SetBounds(100, 100, 200, 150);
  form->Show();
  std::vector<std::tuple<char, TMouseButton, TShiftState, int, int>> events;
  form->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    events.emplace_back('d', b, s, x, y);
  };
  form->OnMouseMove = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    events.emplace_back('m', b, s, x, y);
  };
  form->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    events.emplace_back('u', b, s, x, y);
  };
  HWND wnd = form->Handle();
  ::SendMessageW(wnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6));
  // The press captures the mouse, so moves and the release still reach the form when the pointer
  // has left it, as the move to x = -20 does.
  EXPECT_EQ(wnd, ::GetCapture());
  ::SendMessageW(wnd, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(-20, 30));
  ::SendMessageW(wnd, WM_RBUTTONUP, 0, MAKELPARAM(7, 8));
  EXPECT_NE(wnd, ::GetCapture());
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(std::make_tuple('d', mbRight, TShiftState{MK_RBUTTON}, 5, 6), events[0]);
  EXPECT_EQ('m', std::get<0>(events[1]));
  // The message carries x in 16 bits, where -20 is 0xFFEC. Read as unsigned it would be 65516.
  EXPECT_EQ(-20, std::get<3>(events[1]));
  // The shift state is 0 because the message for a release no longer lists the released button.
  EXPECT_EQ(std::make_tuple('u', mbRight, TShiftState{0}, 7, 8), events[2]);
}

// A form of the 96-dpi design with a button (a window) and a fixed-size label (no window), each with its
// own font.
struct ScaledLayout {
  TForm* form;
  TButton* button;
  TCustomLabel* label;
};

// Builds the layout at 96 dpi with odd sizes, so that scaling by 1.5 gives halves and tests the
// rounding. The application owns the form and the form owns both controls, so the returned
// pointers need no cleanup.
ScaledLayout MakeLayout(TApplication& app) {
  auto* form = new TForm(&app, L"TDpiForm");
  form->SetBounds(100, 50, 400, 300);
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetBounds(10, 20, 80, 25);
  button->Font().SetHeight(-11);
  auto* label = new TCustomLabel(form);
  label->SetParent(form);
  // Must be off before the bounds are set, or the label's text would decide its size instead of
  // 101 by 15.
  label->SetAutoSize(false);
  label->SetBounds(33, 41, 101, 15);
  label->Font().SetHeight(15);
  (void)form->Handle();
  return {form, button, label};
}

// The result is in screen coordinates; for a child window the caller has to map it to the parent.
RECT WindowRectOf(TWinControl* control) {
  RECT r{};
  ::GetWindowRect(control->Handle(), &r);
  return r;
}

TEST_F(FormsTest, DpiChangedScalesEveryControlAndTakesTheSuggestedRectangle) {
  const ScaledLayout layout = MakeLayout(m_app);
  RECT suggested{120, 60, 120 + 600, 60 + 450};  // on this thread's stack, as the system sends it
  ::SendMessageW(layout.form->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));

  // 144 / 96 is the factor 1.5 behind the numbers that follow.
  EXPECT_EQ(144, layout.form->PixelsPerInch());
  const RECT window = WindowRectOf(layout.form);
  EXPECT_EQ(120, window.left);
  EXPECT_EQ(60, window.top);
  EXPECT_EQ(600, window.right - window.left);
  EXPECT_EQ(450, window.bottom - window.top);
  // 10, 20, 80, 25 and 33, 41, 101, 15 times 1.5, halves rounded up as MulDiv rounds them.
  EXPECT_EQ(15, layout.button->Left());
  EXPECT_EQ(30, layout.button->Top());
  EXPECT_EQ(120, layout.button->Width());
  EXPECT_EQ(38, layout.button->Height());
  RECT child = WindowRectOf(layout.button);
  ::MapWindowPoints(nullptr, layout.form->Handle(), reinterpret_cast<POINT*>(&child), 2);
  EXPECT_EQ(15, child.left) << "the window follows";
  EXPECT_EQ(38, child.bottom - child.top);
  // -11 times 1.5 is -16.5, and MulDiv rounds halves away from zero, so a negative height becomes
  // -17 and not -16.
  EXPECT_EQ(-17, layout.button->Font().Height());
  EXPECT_EQ(50, layout.label->Left());
  EXPECT_EQ(62, layout.label->Top());
  EXPECT_EQ(152, layout.label->Width());
  EXPECT_EQ(23, layout.label->Height());
  EXPECT_EQ(23, layout.label->Font().Height());

  // Back to 96: the design's numbers again.
  RECT back{120, 60, 120 + 400, 60 + 300};
  ::SendMessageW(layout.form->Handle(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&back));
  // The rounded values lead back to the design: 15 * 96 / 144 is 10, -17 gives -11.33 and so -11,
  // and the label's 50 gives 33.33 and so 33.
  EXPECT_EQ(10, layout.button->Left());
  EXPECT_EQ(80, layout.button->Width());
  EXPECT_EQ(-11, layout.button->Font().Height());
  EXPECT_EQ(33, layout.label->Left());
  EXPECT_EQ(15, layout.label->Font().Height());
}

// Any program can send the message, with any number for the rectangle's address: only a rectangle on
// the thread's stack is read. Otherwise the window keeps its corner and scales its size; a DPI no monitor
// has changes nothing.
TEST_F(FormsTest, DpiChangedReadsNoRectangleFromElsewhere) {
  const ScaledLayout layout = MakeLayout(m_app);
  // A readable rectangle in the wrong place: if it were used, the window would move to 0, 0 and
  // shrink to 10 by 10.
  std::vector<RECT> heap(1, RECT{0, 0, 10, 10});
  const LPARAM addresses[] = {0, reinterpret_cast<LPARAM>(heap.data()), 0x10};
  int dpi = 96;
  for (LPARAM address : addresses) {
    SCOPED_TRACE(address);
    // Each pass needs a DPI different from the current one, or there would be nothing to scale.
    // The passes use 144, 192 and 240.
    dpi += 48;
    ::SendMessageW(layout.form->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), address);
    EXPECT_EQ(dpi, layout.form->PixelsPerInch());
    const RECT window = WindowRectOf(layout.form);
    EXPECT_EQ(100, window.left);
    EXPECT_EQ(50, window.top);
    // Widths of 600, 800 and 1000. The button goes from 80 to 120, 160 and 200, so scaling step by
    // step must match scaling once from the design.
    EXPECT_EQ(::MulDiv(400, dpi, 96), window.right - window.left);
    EXPECT_EQ(::MulDiv(80, dpi, 96), layout.button->Width());
  }
  for (int none : {0, 4, 2000}) {
    ::SendMessageW(layout.form->Handle(), WM_DPICHANGED, MAKEWPARAM(none, none), 0);
    // The DPI stays at 240, the value of the last pass above.
    EXPECT_EQ(dpi, layout.form->PixelsPerInch()) << none;
  }
}

TEST(Application, ExeNameIsTheProgramFile) {
  TApplication app;
  const std::wstring name = app.ExeName();
  // ExeName may hold a whole path, so the test searches for the file name. It passes only in a
  // program built under that name.
  EXPECT_NE(std::wstring::npos, name.find(L"vcl_Forms_test.exe"));
  // Constructing a TApplication is enough to make the global pointer refer to it; Initialize has
  // not been called.
  EXPECT_EQ(&app, Application);
}

}  // namespace
