#include <gtest/gtest.h>

#include <windows.h>
// windows.h first
#include <oleacc.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/WindowProbe.h"

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/VclMessages.h"

using namespace vcl;
using orvotest::AccessibleChildIds;
using orvotest::AccessibleFacts;
using orvotest::AccessibleOf;
using orvotest::AccessibleOfWindow;

namespace {

// A windowless control that fills itself with one colour and records what reaches it.
class Patch : public TGraphicControl {
public:
  Patch(TComponent* owner, COLORREF color, std::vector<std::string>& log, const char* name)
      : TGraphicControl(owner), m_color(color), m_log(log), m_name(name) {}

protected:
  void Paint() override {
    Canvas()->Brush().SetColor(static_cast<TColor>(m_color));
    // Wider than the control on purpose: the parent clips the drawing to the control's rectangle.
    Canvas()->FillRect(TRect{-50, -50, Width() + 50, Height() + 50});
    m_log.push_back(m_name + " paint");
  }
  void MouseDown(TMouseButton, TShiftState, int x, int y) override {
    m_log.push_back(m_name + " down " + std::to_string(x) + "," + std::to_string(y));
  }
  void MouseUp(TMouseButton, TShiftState, int x, int y) override {
    m_log.push_back(m_name + " up " + std::to_string(x) + "," + std::to_string(y));
  }
  void Click() override { m_log.push_back(m_name + " click"); }
  void MouseEnter() override { m_log.push_back(m_name + " enter"); }
  void MouseLeave() override { m_log.push_back(m_name + " leave"); }

private:
  COLORREF m_color;
  std::vector<std::string>& m_log;
  std::string m_name;
};

// A window that paints itself in one colour through Paint.
class Painted : public TCustomControl {
public:
  explicit Painted(TComponent* owner) : TCustomControl(owner) {}
  int paints = 0;

protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush().SetColor(0x00FF00);
    Canvas()->FillRect(TRect{0, 0, Width(), Height()});
  }
};

// Accepts only sizes whose width is a multiple of 10 (rounding up), and refuses heights above 100.
class SteppedSize : public TCustomControl {
public:
  explicit SteppedSize(TComponent* owner) : TCustomControl(owner) {}

protected:
  bool CanAutoSize(int& width, int&) override {
    width = (width + 9) / 10 * 10;
    return true;
  }
  bool CanResize(int&, int& height) override { return height <= 100; }
};

class GraphicControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_app.Initialize();
    m_form = new TForm(&m_app, L"TGraphicControlsTestForm");
    m_form->SetBounds(30, 30, 300, 200);
    m_form->Show();
  }
  COLORREF PixelAt(HWND wnd, int x, int y) {
    ::UpdateWindow(wnd);
    HDC dc = ::GetDC(wnd);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(wnd, dc);
    return c;
  }
  void Send(UINT msg, WPARAM wParam, int x, int y) { ::SendMessageW(m_form->Handle(), msg, wParam, MAKELPARAM(x, y)); }

  TApplication m_app;
  TForm* m_form = nullptr;
  std::vector<std::string> m_log;
};

TEST_F(GraphicControlsTest, ParentPaintsWindowlessChildrenInOrderClippedAndBeneathChildWindows) {
  auto* under = new Patch(m_form, RGB(255, 0, 0), m_log, "under");
  under->SetBounds(10, 10, 100, 60);
  under->SetParent(m_form);
  auto* over = new Patch(m_form, RGB(0, 0, 255), m_log, "over");
  over->SetBounds(60, 40, 100, 60);
  over->SetParent(m_form);
  auto* window = new Painted(m_form);
  window->SetBounds(120, 80, 40, 40);
  window->SetParent(m_form);
  m_form->Repaint();

  EXPECT_EQ(RGB(255, 0, 0), PixelAt(m_form->Handle(), 20, 20));
  EXPECT_EQ(RGB(0, 0, 255), PixelAt(m_form->Handle(), 70, 50));  // the later one on top
  EXPECT_EQ(RGB(0, 0, 255), PixelAt(m_form->Handle(), 62, 98));
  EXPECT_NE(RGB(0, 0, 255), PixelAt(m_form->Handle(), 161, 101));  // clipped to its own rectangle
  EXPECT_EQ(RGB(0, 255, 0), PixelAt(m_form->Handle(), 130, 90));   // the child window over both
  EXPECT_GT(window->paints, 0);

  // Double buffered, the same picture reaches the window through one copy.
  m_form->SetDoubleBuffered(true);
  m_form->Repaint();
  EXPECT_EQ(RGB(255, 0, 0), PixelAt(m_form->Handle(), 20, 20));
  EXPECT_EQ(RGB(0, 0, 255), PixelAt(m_form->Handle(), 70, 50));
  EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), PixelAt(m_form->Handle(), 250, 180));

  under->SetVisible(false);
  m_form->Repaint();
  EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), PixelAt(m_form->Handle(), 20, 20));
}

// A double-buffered paint composes a tall invalid area in several passes of a smaller frame: a control across
// the passes' boundary, and an invalid area that starts and ends inside a pass, reach the window whole.
TEST_F(GraphicControlsTest, DoubleBufferedPaintOfATallAreaKeepsEveryRowInPlace) {
  m_form->SetBounds(30, 30, 300, 700);
  m_form->SetDoubleBuffered(true);
  auto* tall = new Patch(m_form, RGB(255, 0, 0), m_log, "tall");
  tall->SetBounds(10, 5, 100, 600);
  tall->SetParent(m_form);
  auto* stripe = new Patch(m_form, RGB(0, 0, 255), m_log, "stripe");
  stripe->SetBounds(120, 250, 100, 20);
  stripe->SetParent(m_form);
  HWND wnd = m_form->Handle();
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  struct Case {
    int x, y;
    COLORREF color;
  };
  const Case cases[] = {{50, 5, RGB(255, 0, 0)},
                        {50, 127, RGB(255, 0, 0)},
                        {50, 128, RGB(255, 0, 0)},
                        {50, 604, RGB(255, 0, 0)},
                        {50, 605, face},
                        {50, 4, face},
                        {150, 249, face},
                        {150, 250, RGB(0, 0, 255)},
                        {150, 269, RGB(0, 0, 255)},
                        {150, 270, face},
                        {250, 400, face}};
  m_form->Repaint();
  for (const Case& c : cases) EXPECT_EQ(c.color, PixelAt(wnd, c.x, c.y)) << c.x << "," << c.y;

  // Part of the window only, from inside one pass to inside another.
  ::ValidateRect(wnd, nullptr);
  HDC dc = ::GetDC(wnd);
  const RECT wiped{0, 200, 300, 420};
  ::FillRect(dc, &wiped, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  ::ReleaseDC(wnd, dc);
  ::InvalidateRect(wnd, &wiped, FALSE);
  for (const Case& c : cases) EXPECT_EQ(c.color, PixelAt(wnd, c.x, c.y)) << c.x << "," << c.y;
}

TEST_F(GraphicControlsTest, MouseGoesToTheTopmostControlAndStaysWithItUntilTheLeftRelease) {
  auto* under = new Patch(m_form, RGB(255, 0, 0), m_log, "under");
  under->SetBounds(10, 10, 100, 60);
  under->SetParent(m_form);
  auto* over = new Patch(m_form, RGB(0, 0, 255), m_log, "over");
  over->SetBounds(60, 40, 100, 60);
  over->SetParent(m_form);

  Send(WM_MOUSEMOVE, 0, 20, 20);
  Send(WM_MOUSEMOVE, 0, 70, 50);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 70, 50);
  EXPECT_EQ(m_form->Handle(), ::GetCapture());
  Send(WM_LBUTTONUP, 0, 15, 15);  // over `under`, but `over` holds the mouse: no click
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 20, 20);
  Send(WM_LBUTTONUP, 0, 21, 22);
  EXPECT_NE(m_form->Handle(), ::GetCapture());
  const std::vector<std::string> expected = {"under enter",     "under leave",      "over enter",  "over down 10,10",
                                             "over up -45,-25", "under down 10,10", "under click", "under up 11,12"};
  EXPECT_EQ(expected, m_log);

  // A disabled control lets the mouse through to what lies beneath it.
  m_log.clear();
  over->SetEnabled(false);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 70, 50);
  Send(WM_LBUTTONUP, 0, 70, 50);
  const std::vector<std::string> beneath = {"under down 60,40", "under click", "under up 60,40"};
  EXPECT_EQ(beneath, m_log);
}

TEST_F(GraphicControlsTest, CustomControlClicksOnALeftReleaseInsideAfterALeftPress) {
  auto* control = new Painted(m_form);
  control->SetBounds(10, 10, 50, 30);
  control->SetParent(m_form);
  int clicks = 0;
  control->OnClick = [&](TObject*) { ++clicks; };
  HWND wnd = control->Handle();
  struct Case {
    UINT down, up;
    int upX;
    int clicks;
  } cases[] = {
      {WM_LBUTTONDOWN, WM_LBUTTONUP, 5, 1},    // press and release inside
      {WM_LBUTTONDOWN, WM_LBUTTONUP, 80, 0},   // released outside
      {WM_RBUTTONDOWN, WM_RBUTTONUP, 5, 0},    // other button
      {WM_LBUTTONDBLCLK, WM_LBUTTONUP, 5, 0},  // the second press of a double click
  };
  for (const Case& c : cases) {
    clicks = 0;
    ::SendMessageW(wnd, c.down, c.down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(c.down != WM_RBUTTONDOWN, ::GetCapture() == wnd);
    ::SendMessageW(wnd, c.up, 0, MAKELPARAM(c.upX, 5));
    EXPECT_EQ(c.clicks, clicks) << c.down << " then release at " << c.upX;
    EXPECT_NE(wnd, ::GetCapture());
  }
  // Without csDoubleClicks a double click is a second plain press.
  control->SetControlStyle(control->ControlStyle() & ~csDoubleClicks);
  clicks = 0;
  ::SendMessageW(wnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  ::SendMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(1, clicks);
}

TEST_F(GraphicControlsTest, AutoSizeSizesGoThroughTheControlsSizeRules) {
  auto* control = new SteppedSize(m_form);
  control->SetParent(m_form);
  control->SetBounds(0, 0, 33, 20);
  EXPECT_EQ(33, control->Width());  // AutoSize off: taken as asked
  control->SetAutoSize(true);       // re-checks the current size
  EXPECT_EQ(40, control->Width());
  control->SetWidth(51);
  EXPECT_EQ(60, control->Width());
  RECT r{};
  ::GetWindowRect(control->Handle(), &r);
  EXPECT_EQ(60, r.right - r.left);
  control->SetHeight(150);  // refused
  EXPECT_EQ(20, control->Height());
}

TEST_F(GraphicControlsTest, LabelMeasuresItsTextAndPlacesItByLayout) {
  auto* label = new TCustomLabel(m_form);
  label->SetParent(m_form);
  label->Font().SetName(L"Arial");
  label->Font().SetHeight(15);
  label->SetCaption(L"Destination folder:");
  const int width = label->Width();
  const int line = label->Height();
  EXPECT_GT(width, 50);
  EXPECT_GE(line, 15);
  label->SetCaption(L"");
  EXPECT_EQ(line, label->Height());  // an empty label keeps one line's height

  // Right-aligned, it keeps its right edge.
  label->SetCaption(L"Available space:");
  label->SetLeft(200);
  const int right = label->Left() + label->Width();
  label->SetAlignment(taRightJustify);
  label->SetCaption(L"Space:");
  EXPECT_EQ(right, label->Left() + label->Width());

  // Wrapped at a narrow width, it grows in height.
  label->SetAlignment(taLeftJustify);
  label->SetCaption(L"Install the checked applications into the folder below");
  label->SetWordWrap(true);
  label->SetWidth(120);
  EXPECT_GT(label->Height(), 2 * line);
  EXPECT_LE(label->Width(), 120);

  // A label of fixed height draws its text at the bottom with tlBottom.
  auto* fixed = new TCustomLabel(m_form);
  fixed->SetAutoSize(false);
  fixed->SetParent(m_form);
  fixed->SetBounds(10, 100, 150, 60);
  fixed->SetColor(RGB(255, 255, 255));
  fixed->Font().SetColor(RGB(0, 0, 0));
  fixed->SetCaption(L"MMMM");
  fixed->SetLayout(tlBottom);
  m_form->Repaint();
  auto rowHasInk = [&](int y) {
    for (int x = 10; x < 160; ++x)
      if (PixelAt(m_form->Handle(), x, y) == RGB(0, 0, 0)) return true;
    return false;
  };
  EXPECT_FALSE(rowHasInk(100 + 5));
  EXPECT_TRUE(rowHasInk(100 + 60 - line / 2));
}

TEST_F(GraphicControlsTest, ImageShowsItsPictureAndTakesItsSize) {
  auto* image = new TImage(m_form);
  image->SetParent(m_form);
  image->SetAutoSize(true);
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(40, 30);
  picture.Canvas()->Brush().SetColor(RGB(10, 200, 30));
  picture.Canvas()->FillRect(TRect{0, 0, 40, 30});
  image->Picture()->SetBitmap(&picture);
  EXPECT_EQ(40, image->Width());
  EXPECT_EQ(30, image->Height());
  // Drawing on the image's canvas draws into the picture.
  image->Canvas()->Brush().SetColor(RGB(250, 0, 0));
  image->Canvas()->FillRect(TRect{0, 0, 5, 5});
  m_form->Repaint();
  EXPECT_EQ(RGB(10, 200, 30), PixelAt(m_form->Handle(), 20, 20));
  EXPECT_EQ(RGB(250, 0, 0), PixelAt(m_form->Handle(), 2, 2));
}

TEST_F(GraphicControlsTest, WindowlessTextsAreChildElementsOfTheFormsAccessibleObject) {
  auto* label = new TCustomLabel(m_form);
  label->SetParent(m_form);
  label->SetControlId(7);
  label->SetCaption(L"Complete");
  auto* button = new TButton(m_form);
  button->SetParent(m_form);
  button->SetControlId(8);
  button->SetCaption(L"OK");
  auto* decoration = new TImage(m_form);  // no role: not shown to screen readers
  decoration->SetParent(m_form);
  decoration->SetControlId(9);
  auto* anonymous = new TCustomLabel(m_form);  // no id: nothing to name it by
  anonymous->SetParent(m_form);
  anonymous->SetCaption(L"x");
  m_form->SetCaption(L"Form");
  HWND form = m_form->Handle();

  const AccessibleFacts self = AccessibleOfWindow(form);
  ASSERT_TRUE(self.found) << "no accessible object for the form";
  EXPECT_EQ(ROLE_SYSTEM_CLIENT, self.role);
  EXPECT_EQ(L"Form", self.name);

  const AccessibleFacts text = AccessibleOf(form, 7);
  EXPECT_TRUE(text.found);
  EXPECT_EQ(ROLE_SYSTEM_STATICTEXT, text.role);
  EXPECT_EQ(L"Complete", text.name);
  EXPECT_NE(0, text.state & STATE_SYSTEM_READONLY);
  label->SetVisible(false);
  EXPECT_NE(0, AccessibleOf(form, 7).state & STATE_SYSTEM_INVISIBLE);
  // A window is its own object: the system's for a system button.
  EXPECT_TRUE(AccessibleOf(form, 8).found);
  EXPECT_EQ(L"OK", AccessibleOf(form, 8).name);
  EXPECT_FALSE(AccessibleOf(form, 9).found);
  EXPECT_FALSE(AccessibleOf(form, 10).found);
  EXPECT_EQ((std::vector<long>{7, 8}), AccessibleChildIds(form));
}

TEST_F(GraphicControlsTest, NoMessageMakesTheWindowWriteToAnAddressItCarries) {
  auto* label = new TCustomLabel(m_form);
  label->SetParent(m_form);
  label->SetControlId(7);
  label->SetCaption(L"Complete");
  HWND form = m_form->Handle();
  // The registered message that once copied a label's text to the address in its LParam.
  const UINT textMessage = ::RegisterWindowMessageW(L"vcl.TWinControl.ControlText");
  wchar_t text[16];
  std::fill(std::begin(text), std::end(text), L'#');
  ::SendMessageW(form, textMessage, MAKEWPARAM(7, 16), reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(L'#', text[0]);
  // A function address in the synchronisation message is not called.
  static bool called = false;
  std::function<void()> fn = [] { called = true; };
  ::SendMessageW(form, CM_SYNCHRONIZE, 0, reinterpret_cast<LPARAM>(&fn));
  EXPECT_FALSE(called);
  // Synchronize itself still runs its function on the form's thread, from another thread.
  std::thread worker([&] { m_form->Synchronize([] { called = true; }); });
  const DWORD start = ::GetTickCount();
  while (!called && ::GetTickCount() - start < 5000) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    ::Sleep(5);
  }
  worker.join();
  EXPECT_TRUE(called);
}

TEST_F(GraphicControlsTest, ParentFormIsTheFormOfTheParentChain) {
  auto* panel = new Painted(m_form);
  panel->SetParent(m_form);
  auto* control = new Patch(m_form, 0, m_log, "nested");
  control->SetParent(panel);
  EXPECT_EQ(m_form, GetParentForm(control));
  EXPECT_EQ(m_form, GetParentForm(control, false));
  auto* loose = new Painted(m_form);
  EXPECT_EQ(nullptr, GetParentForm(loose));
}

}  // namespace
