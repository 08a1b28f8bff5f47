// The button widget as plain logic, without a window: the state it chooses for each sequence of mouse
// calls, the image that state draws, and its opaque-pixel hit test.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "SkinTestForm.h"
#include "gui/widget/WdgButton.h"

using namespace gs;
using orvotest::PixelOf;
using orvotest::SolidImage;
using vcl::mbLeft;
using vcl::mbRight;
using vcl::ssLeft;

namespace {

// One call on the widget: m move (with the left button when held), d and u press and release, l the
// window's leave, e and x enable and disable.
void Apply(WdgButton& widget, const std::string& steps) {
  for (char step : steps) {
    switch (step) {
      case 'm':
        widget.MouseMove(0, 5, 5);
        break;
      case 'M':
        widget.MouseMove(ssLeft, 5, 5);
        break;
      case 'd':
        widget.MouseDown(mbLeft, ssLeft, 5, 5);
        break;
      case 'u':
        widget.MouseUp(mbLeft, 0, 5, 5);
        break;
      case 'r':
        widget.MouseDown(mbRight, ssLeft | vcl::ssRight, 5, 5);
        break;
      case 'R':
        widget.MouseUp(mbRight, ssLeft, 5, 5);
        break;
      case 'l':
        widget.MouseLeave();
        break;
      case 'x':
        widget.SetEnabled(false);
        break;
      case 'e':
        widget.SetEnabled(true);
        break;
      default:
        FAIL() << "unknown step " << step;
    }
  }
}

TEST(WdgButton, StateFollowsPointerPressAndEnabling) {
  struct Case {
    const char* steps;
    int state;
    bool pressed;
  } cases[] = {
      {"", bsRaised, false},
      {"m", bsHovered, false},
      {"md", bsSunken, true},
      {"mdM", bsSunken, true},
      {"mdu", bsHovered, false},
      {"mdl", bsRaised, true},    // dragged out: the press is kept, the look is Raised
      {"mdlM", bsSunken, true},   // and back in
      {"mdlu", bsRaised, false},  // released outside
      {"mdr", bsHovered, false},  // another button cancels the press
      {"mdrRu", bsHovered, false},
      {"mdx", bsDisabled, false},  // disabled while pressed
      {"mdxe", bsHovered, false},  // enabled again: never Sunken
      {"mdxue", bsHovered, false},
      {"mdlxe", bsRaised, false},
      {"xm", bsDisabled, false},  // a disabled widget takes no
                                  // mouse
      {"xme", bsRaised, false},
  };
  for (const Case& c : cases) {
    WdgButton widget;
    widget.SetBounds(0, 0, 40, 20);
    Apply(widget, c.steps);
    EXPECT_EQ(c.state, widget.VisibleState()) << c.steps;
    EXPECT_EQ(c.pressed, widget.Pressed()) << c.steps;
  }
}

TEST(WdgButton, DrawsTheChosenStatesImageWithItsFallback) {
  const COLORREF raised = RGB(200, 0, 0), hovered = RGB(0, 0, 200), sunken = RGB(0, 200, 0);
  struct Case {
    const char* steps;
    bool withSunken, withHovered;
    COLORREF shown;
  } cases[] = {
      {"md", true, true, sunken},   {"md", false, true, hovered},  // no Sunken image: Hovered
      {"md", false, false, raised},                                // nor Hovered: Raised
      {"m", false, false, raised},  {"x", true, true, raised},     // no Disabled image: Raised
  };
  for (const Case& c : cases) {
    WdgButton widget;
    widget.Appearance()->SetRaised(SolidImage(40, 20, raised).get());
    if (c.withSunken) widget.Appearance()->SetSunken(SolidImage(40, 20, sunken).get());
    if (c.withHovered) widget.Appearance()->SetHovered(SolidImage(40, 20, hovered).get());
    EXPECT_EQ(40, widget.Width());  // the Raised image sized it
    Apply(widget, c.steps);
    vcl::TBitmap frame;
    frame.SetPixelFormat(vcl::pf32bit);
    frame.SetSize(40, 20);
    widget.PaintTree(&frame);
    EXPECT_EQ(c.shown, PixelOf(frame, 20, 10)) << c.steps;
    EXPECT_EQ(widget.VisibleState(), widget.State());
  }
}

TEST(WdgButton, PaintsShowNewImagesAndCaptionsOfAStateDrawnBefore) {
  WdgButton widget;
  widget.Appearance()->SetRaised(SolidImage(40, 20, RGB(200, 0, 0)).get());
  vcl::TBitmap frame;
  auto paint = [&] {
    frame.SetSize(0, 0);  // transparent black again
    frame.SetPixelFormat(vcl::pf32bit);
    frame.SetSize(40, 20);
    widget.PaintTree(&frame);
  };
  auto shown = [&] {
    paint();
    return PixelOf(frame, 3, 3);
  };
  EXPECT_EQ(RGB(200, 0, 0), shown());
  widget.Appearance()->Raised()->Canvas()->Brush().SetColor(static_cast<vcl::TColor>(RGB(0, 0, 200)));
  widget.Appearance()->Raised()->Canvas()->FillRect(vcl::TRect{0, 0, 10, 10});  // drawn on in place
  EXPECT_EQ(RGB(0, 0, 200), shown());
  widget.Appearance()->SetRaised(SolidImage(40, 20, RGB(0, 200, 0)).get());
  EXPECT_EQ(RGB(0, 200, 0), shown());

  // A caption in black on white: its ink shows up, follows a new text, and a new font colour.
  widget.Appearance()->SetRaised(SolidImage(40, 20, RGB(255, 255, 255)).get());
  widget.TextEffect()->Raised()->Font().SetColor(vcl::clBlack);
  auto ink = [&](COLORREF color) {
    paint();
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x)
        if (PixelOf(frame, x, y) == color) ++n;
    return n;
  };
  EXPECT_EQ(0, ink(RGB(0, 0, 0)));
  widget.SetCaption(L"I");
  const int one = ink(RGB(0, 0, 0));
  EXPECT_GT(one, 3);
  widget.SetCaption(L"III");
  EXPECT_GT(ink(RGB(0, 0, 0)), 2 * one);
  widget.TextEffect()->Raised()->Font().SetColor(static_cast<vcl::TColor>(RGB(255, 0, 0)));
  EXPECT_EQ(0, ink(RGB(0, 0, 0)));
  EXPECT_GT(ink(RGB(255, 0, 0)), 2 * one);
}

TEST(WdgButton, OpaquePixelHitTestOfAChildWidget) {
  GsWidget parent;
  parent.SetBounds(0, 0, 100, 60);
  auto* button = new WdgButton();
  button->SetParent(&parent);
  auto image = SolidImage(30, 20, RGB(255, 0, 0), 255);
  image->ScanLine(2)[4 * 5 + 3] = 40;  // pixel (5, 2): exactly at the limit
  image->ScanLine(3)[4 * 5 + 3] = 41;
  button->Appearance()->SetRaised(image.get());
  button->SetBounds(10, 10, 30, 20);
  button->SetTransparentHit(false);
  EXPECT_FALSE(button->HitTest(15, 12));  // alpha 40 with the limit 40 does not hit
  EXPECT_TRUE(button->HitTest(15, 13));
  EXPECT_TRUE(button->HitTest(20, 20));
  EXPECT_FALSE(button->HitTest(9, 12));  // outside the rectangle
  EXPECT_EQ(nullptr, parent.ChildAt(15, 12));
  EXPECT_EQ(button, parent.ChildAt(15, 13));
  button->SetTransparentHit(true);
  EXPECT_TRUE(button->HitTest(15, 12));
}

}  // namespace
