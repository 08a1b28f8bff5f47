// The skinned button under real pointer input: X events from xdotool on the harness's display, checked
// by what the button's window shows and by its click count.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "SkinTestForm.h"
#include "gui/widget/GsButton.h"
#include "support/XPointer.h"

using namespace gs;
using namespace orvotest;

namespace {

constexpr COLORREF kRaised = RGB(200, 0, 0);
constexpr COLORREF kSunken = RGB(0, 200, 0);
constexpr COLORREF kHovered = RGB(0, 0, 200);
constexpr COLORREF kDisabled = RGB(90, 90, 90);

class GsButtonInput : public SkinTestForm {
protected:
  static constexpr int kButtonLeft = 60, kButtonTop = 50, kButtonWidth = 120, kButtonHeight = 40;

  void SetUp() override {
    SkinTestForm::SetUp();
    if (!XPointer::Available()) GTEST_SKIP() << "xdotool or the X display is missing";
    // Alone above every other window on the shared display where the pointer goes: the other tests'
    // forms are not topmost, and the setup program's windows are centred, away from this corner.
    ::SetWindowPos(m_form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_button = new GsButton(m_form);
    m_button->SetParent(m_form);
    m_button->SetLeft(kButtonLeft);
    m_button->SetTop(kButtonTop);
    m_button->Appearance()->SetRaised(SolidImage(kButtonWidth, kButtonHeight, kRaised).get());
    m_button->Appearance()->SetSunken(SolidImage(kButtonWidth, kButtonHeight, kSunken).get());
    m_button->Appearance()->SetHovered(SolidImage(kButtonWidth, kButtonHeight, kHovered).get());
    m_button->Appearance()->SetDisabled(SolidImage(kButtonWidth, kButtonHeight, kDisabled).get());
    m_button->SetInputBkgnd(m_background.get());
    m_button->OnClick = [this](vcl::TObject*) { ++m_clicks; };
    m_button->Repaint();
    // Start with the pointer away from the button and no button held.
    ASSERT_TRUE(m_pointer.Release(1));
    ASSERT_TRUE(m_pointer.Release(3));
    ASSERT_TRUE(m_pointer.MoveTo(Outside().x, Outside().y));
    ASSERT_TRUE(Shows(kRaised));
  }
  void TearDown() override { m_pointer.ReleaseHeld(); }

  // Screen points over the button and over the form beside it.
  POINT Inside(int dx = 0) const { return POINT{kLeft + kButtonLeft + 20 + dx, kTop + kButtonTop + 20}; }
  POINT Outside() const { return POINT{kLeft + kButtonLeft + kButtonWidth + 40, kTop + kButtonTop + 70}; }
  bool MoveTo(POINT p) { return m_pointer.MoveTo(p.x, p.y); }

  COLORREF Look() {
    ::UpdateWindow(m_button->Handle());
    return WindowPixel(m_button->Handle(), 3, 3);
  }
  // Waits for the look: leave and hover messages come on Wine's own timers.
  bool Shows(COLORREF color) {
    return PumpUntil([&] { return Look() == color; });
  }

  XPointer m_pointer;
  GsButton* m_button = nullptr;
  int m_clicks = 0;
};

TEST_F(GsButtonInput, HoverShowsHoveredUntilThePointerLeaves) {
  ASSERT_TRUE(MoveTo(Inside()));
  EXPECT_TRUE(Shows(kHovered));
  ASSERT_TRUE(MoveTo(Outside()));
  EXPECT_TRUE(Shows(kRaised));
  EXPECT_EQ(0, m_clicks);
}

TEST_F(GsButtonInput, PressShowsSunkenAndReleaseInsideClicksOnce) {
  ASSERT_TRUE(MoveTo(Inside()));
  ASSERT_TRUE(m_pointer.Press(1));
  EXPECT_TRUE(Shows(kSunken));
  EXPECT_EQ(0, m_clicks);
  ASSERT_TRUE(MoveTo(Inside(30)));  // moving inside keeps the press
  EXPECT_TRUE(Shows(kSunken));
  ASSERT_TRUE(m_pointer.Release(1));
  EXPECT_TRUE(Shows(kHovered));
  EXPECT_EQ(1, m_clicks);
}

TEST_F(GsButtonInput, DragOutShowsRaisedAndBackInSunkenAndTheReleaseClicks) {
  int enters = 0;
  m_button->OnMouseEnter = [&](vcl::TObject*) { ++enters; };
  ASSERT_TRUE(MoveTo(Inside()));
  EXPECT_EQ(1, enters);
  ASSERT_TRUE(m_pointer.Press(1));
  ASSERT_TRUE(Shows(kSunken));
  ASSERT_TRUE(MoveTo(Outside()));
  EXPECT_TRUE(Shows(kRaised));
  ASSERT_TRUE(MoveTo(Inside()));
  EXPECT_TRUE(Shows(kSunken));
  EXPECT_EQ(1, enters);  // coming back with the button held is no new entry
  ASSERT_TRUE(m_pointer.Release(1));
  EXPECT_TRUE(Shows(kHovered));
  EXPECT_EQ(1, m_clicks);
}

TEST_F(GsButtonInput, ReleaseOutsideDoesNotClickAndEndsThePress) {
  ASSERT_TRUE(MoveTo(Inside()));
  ASSERT_TRUE(m_pointer.Press(1));
  ASSERT_TRUE(Shows(kSunken));
  ASSERT_TRUE(MoveTo(Outside()));
  ASSERT_TRUE(m_pointer.Release(1));
  EXPECT_TRUE(Shows(kRaised));
  EXPECT_EQ(0, m_clicks);
  ASSERT_TRUE(MoveTo(Inside()));
  EXPECT_TRUE(Shows(kHovered));  // not pressed any more
  EXPECT_EQ(0, m_clicks);
}

TEST_F(GsButtonInput, RightPressWhilePressedReturnsToHovered) {
  ASSERT_TRUE(MoveTo(Inside()));
  ASSERT_TRUE(m_pointer.Press(1));
  ASSERT_TRUE(Shows(kSunken));
  ASSERT_TRUE(m_pointer.Press(3));
  EXPECT_TRUE(Shows(kHovered));
  ASSERT_TRUE(m_pointer.Release(3));
  EXPECT_TRUE(Shows(kHovered));
  ASSERT_TRUE(m_pointer.Release(1));
  EXPECT_TRUE(Shows(kHovered));
  // The left press and release both happened inside: the framework's click comes all the same.
  EXPECT_EQ(1, m_clicks);
}

TEST_F(GsButtonInput, DisablingWhilePressedShowsDisabledAndEnablingNeverSunken) {
  ASSERT_TRUE(MoveTo(Inside()));
  ASSERT_TRUE(m_pointer.Press(1));
  ASSERT_TRUE(Shows(kSunken));
  m_button->SetEnabled(false);
  EXPECT_EQ(kDisabled, Look());  // at once
  ASSERT_TRUE(m_pointer.Release(1));
  EXPECT_TRUE(Shows(kDisabled));
  m_button->SetEnabled(true);
  ::UpdateWindow(m_button->Handle());
  const COLORREF look = Look();
  EXPECT_TRUE(look == kHovered || look == kRaised) << std::hex << look;
  EXPECT_EQ(0, m_clicks);
  // And it works as before.
  ASSERT_TRUE(MoveTo(Inside(10)));
  ASSERT_TRUE(m_pointer.Press(1));
  EXPECT_TRUE(Shows(kSunken));
  ASSERT_TRUE(m_pointer.Release(1));
  EXPECT_EQ(1, m_clicks);
}

// The hover delays the control asks Wine for, recorded on their way to the real TrackMouseEvent.
std::vector<DWORD> g_hoverTimes;
BOOL WINAPI RecordTracking(LPTRACKMOUSEEVENT track) {
  if (track->dwFlags & TME_HOVER) g_hoverTimes.push_back(track->dwHoverTime);
  return ::TrackMouseEvent(track);
}

TEST_F(GsButtonInput, RepeatedButtonHeldStillRepeatsThePressFasterAndFaster) {
  m_button->SetRepeated(true);
  int downs = 0;
  m_button->OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton button, vcl::TShiftState, int, int) {
    if (button == vcl::mbLeft) ++downs;
  };
  g_hoverTimes.clear();
  TrackMouseEventProc previous = SetTrackMouseEventProc(RecordTracking);
  ASSERT_TRUE(MoveTo(Inside()));
  ASSERT_TRUE(m_pointer.Press(1));
  PumpUntil([&] { return downs >= 5; }, 4000);
  ASSERT_TRUE(m_pointer.Release(1));
  SetTrackMouseEventProc(previous);
  EXPECT_GE(downs, 5);  // the press and at least four repeats
  // Armed with 200 ms on entering (and again by any hover before the press); from the press on, each
  // repeat asks for 20 ms less.
  size_t first = 0;
  while (first < g_hoverTimes.size() && g_hoverTimes[first] == 200) ++first;
  ASSERT_GE(first, 1u);
  ASSERT_GE(g_hoverTimes.size(), first + 3);
  EXPECT_EQ(180u, g_hoverTimes[first]);
  EXPECT_EQ(160u, g_hoverTimes[first + 1]);
  EXPECT_EQ(140u, g_hoverTimes[first + 2]);
}

}  // namespace
