/*
 * Feeds GsCustomControl hand-made mouse, key and erase messages and checks its tracking requests,
 * its enter and leave events, the keys it forwards and the frame it paints. SetUp puts
 * RecordTracking in place of the system call, so requests collect in g_tracking and no hover or
 * leave message arrives by itself; TearDown restores the former procedure. The messages a test
 * sends are therefore the whole input, and the expected counts depend on their exact order.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "SkinTestForm.h"
#include "gui/widget/GsCustomControl.h"

using namespace gs;
using namespace orvotest;

namespace {

// What the controls ask of TrackMouseEvent, recorded instead of passed on, so that only the messages a
// test sends arrive.
std::vector<TRACKMOUSEEVENT> g_tracking;
// Stores a copy, as the struct belongs to the caller and need not outlive the call. TRUE tells the
// control that its request succeeded.
BOOL WINAPI RecordTracking(LPTRACKMOUSEEVENT track) {
  g_tracking.push_back(*track);
  return TRUE;
}

// A widget that counts the keys its control passes on.
class KeyWidget : public GsWidget {
public:
  // Keys are kept as text with the decimal key code, so VK_SPACE going down becomes "down 32" and
  // one list holds both kinds in order.
  void KeyDown(WORD key, vcl::TShiftState) override { keys.push_back("down " + std::to_string(key)); }
  void KeyUp(WORD key, vcl::TShiftState) override { keys.push_back("up " + std::to_string(key)); }
  std::vector<std::string> keys;
};

class PlainControl : public GsCustomControl {
public:
  explicit PlainControl(vcl::TComponent* owner) : GsCustomControl(owner) {}
  // The cast holds because CreateWidget below is the one that decides the widget's type.
  KeyWidget* Keys() { return static_cast<KeyWidget*>(Widget()); }

protected:
  GsWidget* CreateWidget() override { return new KeyWidget(); }
};

class GsCustomControlTest : public SkinTestForm {
protected:
  void SetUp() override {
    SkinTestForm::SetUp();
    // The list is global and outlives a test, so leftovers from the one before would upset the
    // counts.
    g_tracking.clear();
    m_previous = SetTrackMouseEventProc(RecordTracking);
  }
  // The replacement is not tied to a control, so without this it would stay in force for tests
  // that need real tracking.
  void TearDown() override { SetTrackMouseEventProc(m_previous); }

  // Coordinates are relative to the control and may be negative: -20 travels as 0xFFEC in the low
  // word and has to be read back as a signed value.
  static void Send(vcl::TWinControl* control, UINT msg, WPARAM wParam, int x = 5, int y = 5) {
    ::SendMessageW(control->Handle(), msg, wParam, MAKELPARAM(x, y));
  }
  // Leaves out requests for the leave alone, whose hover time means nothing.
  std::vector<DWORD> HoverTimes() const {
    std::vector<DWORD> times;
    for (const TRACKMOUSEEVENT& t : g_tracking)
      if (t.dwFlags & TME_HOVER) times.push_back(t.dwHoverTime);
    return times;
  }
  PlainControl* NewControl(int left, int top, int width, int height) {
    auto* control = new PlainControl(m_form);
    control->SetParent(m_form);
    // Called for its effect. CreateWidget is virtual and out of reach of the base constructor, so
    // asking here has the widget made before the bounds are set.
    control->Widget();
    control->SetBounds(left, top, width, height);
    return control;
  }

  TrackMouseEventProc m_previous = nullptr;
};

TEST_F(GsCustomControlTest, RepeatedPressHeldStillRepeatsAtShrinkingHoverDelays) {
  auto* control = NewControl(10, 10, 60, 30);
  control->SetRepeated(true);
  int downs = 0;
  control->OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) { ++downs; };

  Send(control, WM_MOUSEMOVE, 0);  // entering arms leave and hover tracking
  ASSERT_EQ(1u, g_tracking.size());
  EXPECT_EQ(static_cast<DWORD>(TME_LEAVE | TME_HOVER), g_tracking[0].dwFlags);
  EXPECT_EQ(control->Handle(), g_tracking[0].hwndTrack);
  Send(control, WM_LBUTTONDOWN, MK_LBUTTON);
  Send(control, WM_MOUSEMOVE, MK_LBUTTON);  // pressed: every move inside re-arms
  for (int i = 0; i < 12; ++i) Send(control, WM_MOUSEHOVER, MK_LBUTTON);
  // The first 200 is from entering and the second from the move after the press, which itself asks
  // for nothing. The twelve hovers then take off 20 each, reaching 20 at the ninth, and the last
  // three stay there.
  const std::vector<DWORD> expected = {200, 200, 180, 160, 140, 120, 100, 80, 60, 40, 20, 20, 20, 20};
  EXPECT_EQ(expected, HoverTimes());
  // The press itself and one repeat for each hover.
  EXPECT_EQ(1 + 12, downs);

  // Moving with the button held keeps the delay; the release brings it back to 200.
  Send(control, WM_MOUSEMOVE, MK_LBUTTON, 8, 8);
  EXPECT_EQ(20u, HoverTimes().back());
  // Ends the repeating: without this reset the next press would start at the fast 20 ms.
  Send(control, WM_LBUTTONUP, 0);
  EXPECT_EQ(200u, control->HoverTime());
  // A hover without the button only re-arms, at rest.
  Send(control, WM_MOUSEHOVER, 0);
  EXPECT_EQ(200u, HoverTimes().back());
  EXPECT_EQ(1 + 12, downs);
}

TEST_F(GsCustomControlTest, NotRepeatedAsksOnlyForTheLeave) {
  auto* control = NewControl(10, 10, 60, 30);
  Send(control, WM_MOUSEMOVE, 0);
  Send(control, WM_LBUTTONDOWN, MK_LBUTTON);
  Send(control, WM_MOUSEMOVE, MK_LBUTTON);
  // One request from entering and one from the move with the button held; the press adds none.
  ASSERT_EQ(2u, g_tracking.size());
  for (const TRACKMOUSEEVENT& t : g_tracking) EXPECT_EQ(static_cast<DWORD>(TME_LEAVE), t.dwFlags);
  Send(control, WM_LBUTTONUP, 0);
}

TEST_F(GsCustomControlTest, DraggingOutAndBackIsNoNewEntry) {
  auto* control = NewControl(10, 10, 60, 30);
  int enters = 0, leaves = 0;
  control->OnMouseEnter = [&](vcl::TObject*) { ++enters; };
  control->OnMouseLeave = [&](vcl::TObject*) { ++leaves; };
  Send(control, WM_MOUSEMOVE, 0);
  // Still inside, so this second move must not count as an entry.
  Send(control, WM_MOUSEMOVE, 0, 6, 6);
  EXPECT_EQ(1, enters);
  EXPECT_TRUE(control->MouseInside());
  Send(control, WM_LBUTTONDOWN, MK_LBUTTON);
  Send(control, WM_MOUSEMOVE, MK_LBUTTON, -20, 5);  // captured: moves outside still arrive
  EXPECT_FALSE(control->MouseInside());
  Send(control, WM_MOUSEMOVE, MK_LBUTTON, 5, 5);
  EXPECT_TRUE(control->MouseInside());
  EXPECT_EQ(1, enters);
  Send(control, WM_LBUTTONUP, 0);
  EXPECT_FALSE(control->LeftDown());
  // Sent by hand, because the recorded tracking request never reached Windows.
  Send(control, WM_MOUSELEAVE, 0);
  // The drag outside raised no leave event either, or this would be 2.
  EXPECT_EQ(1, leaves);
  EXPECT_FALSE(control->MouseInside());
  EXPECT_FALSE(control->Widget()->MouseInside());
  Send(control, WM_MOUSEMOVE, 0);  // a plain move in is an entry again
  EXPECT_EQ(2, enters);
}

TEST_F(GsCustomControlTest, SpaceAndEnterReachTheWidgetOncePerPress) {
  auto* control = NewControl(10, 10, 60, 30);
  for (int i = 0; i < 4; ++i) Send(control, WM_KEYDOWN, VK_SPACE);  // auto-repeat
  EXPECT_TRUE(control->KeyHeld());
  Send(control, WM_KEYUP, VK_SPACE);
  // A second release with no press before it, which must be dropped. The letter that follows is
  // neither Space nor Enter and is not passed on.
  Send(control, WM_KEYUP, VK_SPACE);
  Send(control, WM_KEYDOWN, 'A');
  Send(control, WM_KEYDOWN, VK_RETURN);
  Send(control, WM_KEYUP, VK_RETURN);
  const std::vector<std::string> expected = {"down 32", "up 32", "down 13", "up 13"};
  EXPECT_EQ(expected, control->Keys()->keys);
}

TEST_F(GsCustomControlTest, FrameStartsWithTheBackgroundUnderTheControl) {
  auto* control = NewControl(100, 50, 120, 80);  // across both colours of the test background
  control->SetInputBkgnd(m_background.get());
  vcl::TBitmap frame;
  frame.SetPixelFormat(vcl::pf32bit);
  control->PaintToBitmap(&frame);
  // The bitmap had no size of its own; painting gives it the control's.
  ASSERT_EQ(120, frame.Width());
  ASSERT_EQ(80, frame.Height());
  // Samples a grid instead of every pixel. The steps of 7 and 11 still reach x = 110 and y = 77,
  // close to the far edges.
  for (int y = 0; y < 80; y += 7) {
    for (int x = 0; x < 120; x += 11) {
      ASSERT_EQ(PixelOf(*m_background, 100 + x, 50 + y), PixelOf(frame, x, y)) << x << "," << y;
      ASSERT_EQ(255, frame.ScanLine(y)[4 * x + 3]);  // alpha bytes copied too
    }
  }
  // And that frame is what the window shows.
  control->Repaint();
  EXPECT_EQ(PixelOf(*m_background, 100 + 70, 50 + 60), WindowPixel(control->Handle(), 70, 60));
}

TEST_F(GsCustomControlTest, SameBackgroundDoesNotRepaint) {
  auto* control = NewControl(10, 10, 60, 30);
  control->SetInputBkgnd(m_background.get());
  RECT dirty{};
  // The first background does mark the window for painting. That region is then validated away,
  // otherwise it would hide whether the second call adds one.
  EXPECT_TRUE(::GetUpdateRect(control->Handle(), &dirty, FALSE));
  ::ValidateRect(control->Handle(), nullptr);
  control->SetInputBkgnd(m_background.get());
  EXPECT_FALSE(::GetUpdateRect(control->Handle(), &dirty, FALSE));
}

TEST_F(GsCustomControlTest, EraseBackgroundIsSwallowed) {
  auto* control = NewControl(10, 10, 60, 30);
  control->SetInputBkgnd(m_background.get());
  control->Repaint();
  HDC dc = ::GetDC(control->Handle());
  // A nonzero answer tells Windows that the background is taken care of, so nothing is filled in
  // before the control paints.
  EXPECT_EQ(1, ::SendMessageW(control->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
  ::ReleaseDC(control->Handle(), dc);
  EXPECT_EQ(kBackground, WindowPixel(control->Handle(), 3, 3));  // not the class brush
}

}  // namespace
