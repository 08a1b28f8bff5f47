/*
 * Holds window-backed controls to what Win32 reports: a test sets properties through a control's
 * methods, reads them back from its HWND with plain API calls, and sends that HWND messages that
 * must come back as events. The fixture initialises the application, then shows one form that
 * serves the tests as owner and parent. Controls are left to their owner, and a test deletes one
 * by hand only where deletion is what it examines. Two local subclasses reach what ordinary
 * controls do not show, one by counting destructor runs and one by refusing its own window.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

namespace {

class TrackedButton : public TButton {
public:
  TrackedButton(TComponent* owner, int& deaths) : TButton(owner), m_deaths(deaths) {}
  ~TrackedButton() override { ++m_deaths; }

private:
  // Refers to a local of the test, so the counter must outlive the button. A button left to m_app
  // would die after the test body and increment an int that is gone.
  int& m_deaths;
};

class ControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_app.Initialize();
    m_form = new TForm(&m_app, L"TControlsTestForm");
    m_form->SetBounds(0, 0, 400, 300);
    m_form->Show();
  }
  TApplication m_app;
  // Owned by m_app through the constructor argument; the fixture never deletes it itself.
  TForm* m_form = nullptr;
};

TEST_F(ControlsTest, OwnersDeleteWhatTheyOwnOnce) {
  int deaths = 0;
  auto* owner = new TForm(&m_app, L"TOwnerForm");
  auto* a = new TrackedButton(owner, deaths);
  a->SetParent(owner);
  auto* b = new TrackedButton(owner, deaths);
  b->SetParent(owner);
  // Owned by the application, parented to the form: the form's end takes it along, once.
  auto* c = new TrackedButton(&m_app, deaths);
  c->SetParent(owner);
  // Never gets a parent, so only the owner's component list can lead to its deletion.
  auto* unparented = new TrackedButton(owner, deaths);
  // Fetched while the button lives, to ask later whether its window went with it.
  HWND wnd = a->Handle();
  delete b;
  EXPECT_EQ(1, deaths);
  // Left as components are a and unparented; left as controls are a and c. Deleting b must take it
  // off both lists.
  EXPECT_EQ(2, owner->ComponentCount());
  EXPECT_EQ(2, owner->ControlCount());
  delete owner;
  // One for b, then a, c and unparented. The button a is on both lists and must still be counted
  // once.
  EXPECT_EQ(4, deaths);
  EXPECT_FALSE(::IsWindow(wnd));
  (void)unparented;
  EXPECT_EQ(1, m_app.ComponentCount());  // m_form alone
}

TEST_F(ControlsTest, ButtonCarriesItsPropertiesToTheWindow) {
  auto* button = new TButton(m_form);
  button->SetParent(m_form);
  button->SetControlId(1001);
  button->SetCaption(L"Install");
  button->SetBounds(20, 30, 90, 26);
  int clicks = 0;
  button->OnClick = [&](TObject* sender) {
    EXPECT_EQ(button, sender);
    ++clicks;
  };
  // The lookup goes by control id, so 1001 must have reached the window and not just the object.
  HWND wnd = ::GetDlgItem(m_form->Handle(), 1001);
  ASSERT_EQ(button->Handle(), wnd);
  EXPECT_EQ(button, TWinControl::FromHandle(wnd));
  wchar_t text[32] = {};
  ::GetWindowTextW(wnd, text, 32);
  EXPECT_STREQ(L"Install", text);
  // GetWindowRect answers in screen coordinates. Mapped into the form's client area as two points,
  // the bounds 20, 30, 90, 26 must give left 20, top 30 and right 110.
  RECT rc{};
  ::GetWindowRect(wnd, &rc);
  ::MapWindowPoints(nullptr, m_form->Handle(), reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(20, rc.left);
  EXPECT_EQ(30, rc.top);
  EXPECT_EQ(90, rc.right - rc.left);

  ::SendMessageW(wnd, BM_CLICK, 0, 0);
  // A system button reports its click to its parent window, so the event has travelled through the
  // form and back. SendMessage returns only after that, so the count can be read at once.
  EXPECT_EQ(1, clicks);
  button->SetEnabled(false);
  EXPECT_FALSE(::IsWindowEnabled(wnd));
  button->SetEnabled(true);
  EXPECT_TRUE(::IsWindowEnabled(wnd));
  button->SetVisible(false);
  EXPECT_FALSE(::IsWindowVisible(wnd));
}

TEST_F(ControlsTest, ControlsShareOneTahomaFontByDefault) {
  auto* button = new TButton(m_form);
  button->SetParent(m_form);
  auto* label = new TLabel(m_form);
  label->SetParent(m_form);
  auto font = reinterpret_cast<HFONT>(::SendMessageW(button->Handle(), WM_GETFONT, 0, 0));
  ASSERT_NE(nullptr, font);
  // Compares handles, not looks: two equal Tahoma fonts would fail here.
  EXPECT_EQ(font, reinterpret_cast<HFONT>(::SendMessageW(label->Handle(), WM_GETFONT, 0, 0)));
  LOGFONTW lf{};
  ::GetObjectW(font, sizeof(lf), &lf);
  EXPECT_STREQ(L"Tahoma", lf.lfFaceName);
  // A negative height measures the characters without internal leading; 8 points at 96 dpi is 8 *
  // 96 / 72, rounded to 11.
  EXPECT_EQ(-11, lf.lfHeight);
  label->Font().SetHeight(15);
  // A change to one label's font must give that label another HFONT.
  EXPECT_NE(font, reinterpret_cast<HFONT>(::SendMessageW(label->Handle(), WM_GETFONT, 0, 0)));
}

TEST_F(ControlsTest, LabelSizesItselfToItsText) {
  auto* label = new TLabel(m_form);
  label->SetParent(m_form);
  label->SetCaption(L"Destination folder:");
  const int shortWidth = label->Width();
  const int lineHeight = label->Height();
  EXPECT_GT(shortWidth, 0);
  label->SetCaption(L"Destination folder: C:\\Program Files\\Orvo Suite III\\");
  EXPECT_GT(label->Width(), shortWidth);
  wchar_t text[80] = {};
  ::GetWindowTextW(label->Handle(), text, 80);
  EXPECT_STREQ(L"Destination folder: C:\\Program Files\\Orvo Suite III\\", text);

  // Wrapped: the width is kept and the height follows the lines.
  label->SetWordWrap(true);
  label->SetWidth(60);
  EXPECT_EQ(60, label->Width());
  EXPECT_GT(label->Height(), lineHeight);

  auto* status = new TLabel(m_form);
  status->SetParent(m_form);
  status->SetEndEllipsis(true);
  status->SetWidth(50);
  status->SetCaption(L"Installing a rather long application name");
  EXPECT_EQ(50, status->Width());
  EXPECT_TRUE(::GetWindowLongPtrW(status->Handle(), GWL_STYLE) & SS_ENDELLIPSIS);
}

TEST_F(ControlsTest, ProgressBarPassesRangeAndPosition) {
  auto* bar = new TProgressBar(m_form);
  bar->SetMax(250);
  bar->SetMin(10);
  bar->SetPosition(40);
  bar->SetParent(m_form);  // created now: the values set before must reach the window
  HWND wnd = bar->Handle();
  // PBM_GETRANGE answers the low limit for TRUE and the high limit for FALSE.
  EXPECT_EQ(10, static_cast<int>(::SendMessageW(wnd, PBM_GETRANGE, TRUE, 0)));
  EXPECT_EQ(250, static_cast<int>(::SendMessageW(wnd, PBM_GETRANGE, FALSE, 0)));
  EXPECT_EQ(40, static_cast<int>(::SendMessageW(wnd, PBM_GETPOS, 0, 0)));
  bar->SetPosition(100);
  EXPECT_EQ(100, static_cast<int>(::SendMessageW(wnd, PBM_GETPOS, 0, 0)));
  EXPECT_EQ(100, bar->Position());
}

TEST_F(ControlsTest, HintBecomesATooltipOnlyWithShowHint) {
  auto* button = new TButton(m_form);
  button->SetParent(m_form);
  button->SetHint(L"Close");
  auto tooltipFor = [&]() -> HWND {
    HWND found = nullptr;
    // Tooltips are top-level windows, so they are not among the form's children. The loop walks
    // those on the desktop and keeps the one whose owner is the form.
    for (HWND wnd = ::FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); wnd != nullptr;
         wnd = ::FindWindowExW(nullptr, wnd, TOOLTIPS_CLASSW, nullptr)) {
      if (::GetWindow(wnd, GW_OWNER) == m_form->Handle()) found = wnd;
    }
    return found;
  };
  auto tools = [](HWND tip) { return static_cast<int>(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0)); };
  // A hint text alone must not create the tooltip window.
  EXPECT_EQ(nullptr, tooltipFor());
  button->SetShowHint(true);
  HWND tip = tooltipFor();
  ASSERT_NE(nullptr, tip);
  EXPECT_EQ(1, tools(tip));

  // Every control of the form shares the form's one tooltip window.
  auto* other = new TButton(m_form);
  other->SetParent(m_form);
  other->SetHint(L"Leave");
  other->SetShowHint(true);
  EXPECT_EQ(tip, tooltipFor());
  EXPECT_EQ(2, tools(tip));

  // The tooltip subclasses the buttons on top of the layer: each is still found by its window and still
  // told its click.
  int clicks = 0;
  other->OnClick = [&](TObject*) { ++clicks; };
  EXPECT_EQ(other, TWinControl::FromHandle(other->Handle()));
  ::SendMessageW(other->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(1, clicks);

  button->SetShowHint(false);
  EXPECT_EQ(1, tools(tip));
  delete other;
  // The count has gone from 2 to 1 by clearing ShowHint and to 0 by deletion, so a dying control
  // must withdraw its own tool.
  EXPECT_EQ(0, tools(tip));
}

TEST_F(ControlsTest, ControlWithoutParentGetsItsWindowWhenParented) {
  auto* list = new TListView(m_form);
  list->AddColumn()->SetWidth(70);  // needs the window before any parent is known
  list->AddItem()->SetCaption(L"parked");
  list->SetParent(m_form);
  EXPECT_EQ(m_form->Handle(), ::GetParent(list->Handle()));
  // The row was added before the parent was set and must survive the move.
  EXPECT_EQ(L"parked", list->Item(0)->Caption());
  int changes = 0;
  list->OnChange = [&](TObject*, TListItem*) { ++changes; };
  list->Item(0)->SetCaption(L"moved");
  // Asks for at least one call, since a single caption change may be notified more than once.
  EXPECT_GT(changes, 0);
}

// A control whose window refuses to be made, as the system refuses one it cannot make.
class RefusedControl : public TWinControl {
public:
  explicit RefusedControl(TComponent* owner) : TWinControl(owner) {}
  void WndProc(TMessage& msg) override {
    // Answering FALSE to WM_NCCREATE makes CreateWindowEx destroy the window and return null. The
    // message must not reach the base class, which could answer otherwise.
    if (msg.Msg == WM_NCCREATE) {
      msg.Result = FALSE;
      return;
    }
    TWinControl::WndProc(msg);
  }

protected:
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    params.WinClassName = L"TRefusedControl";
  }
};

TEST_F(ControlsTest, AWindowThatCannotBeMadeSaysSoAndLeavesNoHandle) {
  auto* control = new RefusedControl(m_form);
  // The code an earlier call left (the class lookup's "class does not exist") is not the window's.
  ::SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  std::wstring message;
  try {
    (void)control->Handle();
  } catch (const Exception& e) {
    message = e.Message();
  }
  // The text says there is no error code although one was set just before, so the stale code must
  // not be reported as the reason.
  EXPECT_EQ(L"Failed to create a window of class TRefusedControl (no error code: the desktop may have no display)",
            message);
  EXPECT_FALSE(control->HandleAllocated());
  // Asked again, it tries again instead of handing out the dead window's handle.
  EXPECT_THROW((void)control->Handle(), Exception);
}

}  // namespace
