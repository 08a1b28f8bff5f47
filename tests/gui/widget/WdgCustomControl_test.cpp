/*
 * Checks how a caption is laid out and drawn without looking at pixels. The widget under test
 * hands out a recording painter, so the drawing tests can read back the state, rectangle and
 * format flags that DrawCaption passed on. As that painter reports a fixed text size, the expected
 * positions follow from arithmetic alone. The other tests cover the margins and the mapping from
 * alignment, layout and wrap to DrawText flags.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "gui/widget/WdgCustomControl.h"

using namespace gs;

namespace {

// Records what the caption drawing asks of its painter; measures every text as 40 x 16.
class RecordingPainter : public TTextPainter {
public:
  struct Call {
    bool measure;
    vcl::TRect rect;
    unsigned format;
  };
  std::vector<Call> calls;
  // Stays -1 until CaptionPainter is called, so drawing that never asks for a painter fails the
  // state check.
  int state = -1;

  using TTextPainter::CalcTextRect;
  using TTextPainter::PaintText;

  void PaintText(vcl::TBitmap*, const wchar_t*, const vcl::TRect& rect, unsigned format, bool asLayer,
                 bool useAlphaBlend) override {
    EXPECT_FALSE(asLayer);
    EXPECT_TRUE(useAlphaBlend);
    calls.push_back({false, rect, format});
  }
  void CalcTextRect(vcl::TCanvas*, const wchar_t*, vcl::TRect& rect, unsigned format) override {
    // The rectangle is stored before it is changed, so a measuring call shows what it was given
    // and not the result.
    calls.push_back({true, rect, format});
    rect.Right = rect.Left + 40;
    rect.Bottom = rect.Top + 16;
  }
};

class CaptionWidget : public WdgCustomControl {
public:
  // Returns the same painter for every state, so all calls of one widget gather in one list, in
  // order.
  TTextPainter* CaptionPainter(int state) override {
    painter.state = state;
    return &painter;
  }
  RecordingPainter painter;
};

TEST(WdgCustomControl, MarginsShapeTheTextRectangle) {
  CaptionWidget widget;
  widget.SetBounds(0, 0, 100, 30);
  widget.TextMargins()->SetLeft(5);
  widget.TextMargins()->SetTop(3);
  widget.TextMargins()->SetRight(5);
  widget.TextMargins()->SetBottom(3);
  // Right and bottom margins come off the size: 100 - 5 = 95 and 30 - 3 = 27.
  EXPECT_EQ((vcl::TRect{5, 3, 95, 27}), widget.TextRect());

  // Margins given from outside are copied into the widget's own.
  GsTextMargins other;
  other.SetLeft(7);
  widget.SetTextMargins(&other);
  EXPECT_NE(&other, widget.TextMargins());
  EXPECT_EQ(7, widget.TextMargins()->Left());
  // The top of 3 set earlier gives way to the untouched 0 of other, so the copy is not limited to
  // margins that were set.
  EXPECT_EQ(0, widget.TextMargins()->Top());
}

TEST(WdgCustomControl, FlagsComeFromAlignmentLayoutAndWrap) {
  struct Case {
    vcl::TAlignment alignment;
    vcl::TTextLayout layout;
    bool wrap;
    unsigned flags;
  } cases[] = {
      {vcl::taCenter, vcl::tlCenter, false, DT_CENTER | DT_VCENTER | DT_SINGLELINE},
      {vcl::taLeftJustify, vcl::tlTop, false, DT_SINGLELINE | DT_VCENTER},  // one line: always centred
      {vcl::taRightJustify, vcl::tlBottom, false, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_VCENTER},
      {vcl::taLeftJustify, vcl::tlTop, true, DT_WORDBREAK},
      {vcl::taCenter, vcl::tlBottom, true, DT_CENTER | DT_BOTTOM | DT_WORDBREAK},
  };
  for (const Case& c : cases) {
    CaptionWidget widget;
    widget.SetAlignment(c.alignment);
    widget.SetLayout(c.layout);
    widget.SetWordWrap(c.wrap);
    EXPECT_EQ(c.flags, widget.TextFlags()) << c.alignment << " " << c.layout << " " << c.wrap;
  }
}

// DrawText honours its vertical flags only together with DT_SINGLELINE, so a wrapped caption has
// to be measured and its rectangle moved instead.
TEST(WdgCustomControl, WrappedCaptionIsMovedDownByItsLayout) {
  struct Case {
    vcl::TTextLayout layout;
    bool measured;
    // With the painter's text height of 16 in a widget 100 high, this is 42 when centred and 84 at
    // the bottom.
    int top;  // of the drawn rectangle
  } cases[] = {
      {vcl::tlTop, false, 0},
      {vcl::tlCenter, true, (100 - 16) / 2},
      {vcl::tlBottom, true, 100 - 16},
  };
  for (const Case& c : cases) {
    CaptionWidget widget;
    widget.SetBounds(0, 0, 120, 100);
    widget.SetCaption(L"one line");
    widget.SetWordWrap(true);
    widget.SetLayout(c.layout);
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf32bit);
    bitmap.SetSize(120, 100);
    widget.DrawCaption(&bitmap, 2);
    EXPECT_EQ(2, widget.painter.state);
    // Two calls are a measurement and then the painting; a caption at the top needs no
    // measurement. This must be an ASSERT, because back() on an empty list is undefined.
    ASSERT_EQ(c.measured ? 2u : 1u, widget.painter.calls.size()) << c.layout;
    const RecordingPainter::Call& drawn = widget.painter.calls.back();
    EXPECT_FALSE(drawn.measure);
    // Only the top moves. The bottom stays at the widget's edge, so the centred case is {0, 42,
    // 120, 100} and not 16 high.
    EXPECT_EQ((vcl::TRect{0, c.top, 120, 100}), drawn.rect) << c.layout;
    EXPECT_EQ(widget.TextFlags(), drawn.format);
  }
}

TEST(WdgCustomControl, DisabledCaptionStartsInGrayText) {
  CaptionWidget widget;
  widget.SetBounds(0, 0, 50, 20);
  widget.SetCaption(L"x");
  vcl::TBitmap bitmap;
  bitmap.SetPixelFormat(vcl::pf32bit);
  bitmap.SetSize(50, 20);
  // White set beforehand shows both that an enabled caption leaves the canvas font colour alone
  // and that a disabled one replaces it.
  bitmap.Canvas()->Font().SetColor(vcl::clWhite);
  widget.DrawCaption(&bitmap, 0);
  EXPECT_EQ(vcl::clWhite, bitmap.Canvas()->Font().Color());
  widget.SetEnabled(false);
  widget.DrawCaption(&bitmap, 3);
  EXPECT_EQ(vcl::clGrayText, bitmap.Canvas()->Font().Color());
}

}  // namespace
