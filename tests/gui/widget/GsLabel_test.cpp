/*
 * Checks GsLabel's measuring and drawing by its size and by counting or locating pixels of a known
 * colour. NewLabel builds a label without glow, so that a test can add one and predict the change
 * in size. Most drawing goes through PaintToBitmap, and InkRows or a counting lambda then looks
 * for the text. Exact colour matches find only pixels fully covered by a letter, so the thresholds
 * for ink are kept low.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "SkinTestForm.h"
#include "gui/widget/GsLabel.h"

using namespace gs;
using namespace orvotest;

namespace {

constexpr COLORREF kText = RGB(0xDE, 0xDE, 0xDE);

class GsLabelTest : public SkinTestForm {
protected:
  // A label as the window's factory makes them: Arial 15, light grey, transparent, sized to its text.
  GsLabel* NewLabel(const std::wstring& text) {
    auto* label = new GsLabel(m_form);
    label->SetCaption(text);
    label->Font().SetName(L"Arial");
    label->SetTransparent(true);
    label->SetAutoSize(true);
    label->Font().SetColor(static_cast<vcl::TColor>(kText));
    label->Font().SetHeight(15);
    label->SetParent(m_form);
    // With radius and spread at 0 the size is the text's alone, the base that the glow tests add
    // to.
    label->Radiation()->SetRadius(0);
    label->Radiation()->SetSpread(0);
    return label;
  }
  // The rows of a bitmap that hold any pixel of the colour (or that the test accepts).
  static std::pair<int, int> InkRows(vcl::TBitmap& bitmap, COLORREF ink) {
    // A COLORREF fits both overloads equally well and the non-template one wins, so colours arrive
    // here and lambdas go to the template.
    return InkRows(bitmap, [ink](COLORREF c) { return c == ink; });
  }
  template <class Test>
  static std::pair<int, int> InkRows(vcl::TBitmap& bitmap, Test is) {
    // Stays {-1, -1} when nothing matches, so callers test first against 0. Ink in rows 5 to 14
    // gives {5, 14}.
    int first = -1, last = -1;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        if (is(PixelOf(bitmap, x, y))) {
          if (first < 0) first = y;
          last = y;
        }
    return {first, last};
  }
};

TEST_F(GsLabelTest, AutoSizeMeasuresTheTextAndTheGlow) {
  GsLabel* plain = NewLabel(L"Destination folder:");
  // Loose limits, because the exact text width and height depend on the font the system supplies.
  EXPECT_GT(plain->Width(), 80);
  EXPECT_GE(plain->Height(), 15);
  EXPECT_LT(plain->Height(), 25);
  GsLabel* glowing = NewLabel(L"Destination folder:");
  glowing->Radiation()->SetRadius(4);
  // The glow adds its radius on every side.
  EXPECT_EQ(plain->Width() + 8, glowing->Width());
  EXPECT_EQ(plain->Height() + 8, glowing->Height());
  glowing->Radiation()->SetX(3);  // and the offset to the right
  EXPECT_EQ(plain->Width() + 11, glowing->Width());

  // Wrapped, the text flows at the given width and the height follows it.
  GsLabel* wrapped = NewLabel(L"Check the applications to install and press Install to begin.");
  wrapped->SetWordWrap(true);
  wrapped->SetWidth(150);
  wrapped->SetHeight(80);
  // The height of 80 set above does not last: it shrinks to the wrapped lines, more than two of
  // them.
  EXPECT_LE(wrapped->Width(), 150);
  EXPECT_GT(wrapped->Height(), 2 * plain->Height());
  EXPECT_LT(wrapped->Height(), 80);
}

TEST_F(GsLabelTest, RadiationChangesWhileReadingDoNotMeasure) {
  GsLabel* label = NewLabel(L"Available space:");
  const int width = label->Width();
  label->BeginReading();
  label->Radiation()->SetRadius(6);
  label->Radiation()->SetColor(0x00FF00);
  // Reading holds back the measuring, so radius 6 has no effect on the size yet.
  EXPECT_EQ(width, label->Width());
  label->EndReading();
  label->Radiation()->SetSpread(10);
  // The next change after reading measures with everything set so far: 2 x 6 = 12 for the radius,
  // while the spread adds nothing to the width.
  EXPECT_EQ(width + 12, label->Width());
}

TEST_F(GsLabelTest, DrawsItsTextOnTheFormOverTheBackground) {
  GsLabel* label = NewLabel(L"MMMM");
  label->SetLeft(20);
  label->SetTop(20);
  m_form->Repaint();
  int ink = 0;
  for (int y = 20; y < 20 + label->Height(); ++y)
    for (int x = 20; x < 20 + label->Width(); ++x)
      if (WindowPixel(m_form->Handle(), x, y) == kText) ++ink;
  EXPECT_GT(ink, 30);
}

TEST_F(GsLabelTest, RepaintsShowEveryChangeOfTextFontOrGlow) {
  GsLabel* label = NewLabel(L"MMMM");
  // A new bitmap for each count, so ink from an earlier painting cannot be counted again.
  auto count = [&](auto&& is) {
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf32bit);
    label->PaintToBitmap(&bitmap);
    int n = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        if (is(PixelOf(bitmap, x, y))) ++n;
    return n;
  };
  auto text = [](COLORREF c) { return c == kText; };
  auto green = [](COLORREF c) { return c == RGB(0, 255, 0); };
  const int mmmm = count(text);
  EXPECT_GT(mmmm, 30);
  EXPECT_EQ(mmmm, count(text));  // drawn the same again
  label->Font().SetColor(static_cast<vcl::TColor>(RGB(0, 255, 0)));
  EXPECT_EQ(0, count(text));
  // The same letters in another colour must cover exactly as many pixels.
  EXPECT_EQ(mmmm, count(green));
  label->SetCaption(L"MMMMMMMM");
  // Twice the letters, but only half as much again is asked for, which leaves room for differences
  // in spacing.
  EXPECT_GT(count(green), mmmm * 3 / 2);
  label->Radiation()->SetRadius(2);
  // Colours hold red in the lowest byte, so this is pure red. The green text has too little red to
  // pass the test below.
  label->Radiation()->SetColor(0x0000FF);
  EXPECT_GT(count([](COLORREF c) { return GetRValue(c) > 100 && GetGValue(c) < 40; }), 0);
}

TEST_F(GsLabelTest, DisabledTextIsGrayWithoutGlowAndAnOpaqueLabelFillsItsColour) {
  GsLabel* label = NewLabel(L"MMMM");
  label->Radiation()->SetRadius(3);
  label->Radiation()->SetColor(0x0000FF);
  vcl::TBitmap bitmap;
  bitmap.SetPixelFormat(vcl::pf32bit);
  label->PaintToBitmap(&bitmap);
  EXPECT_GE(InkRows(bitmap, kText).first, 0);
  // The limits on green and blue keep out the light grey text, whose channels are all 0xDE.
  auto reddish = [](COLORREF c) { return GetRValue(c) > 100 && GetGValue(c) < 40 && GetBValue(c) < 40; };
  EXPECT_GE(InkRows(bitmap, reddish).first, 0);  // the red glow

  label->SetEnabled(false);
  vcl::TBitmap disabled;
  disabled.SetPixelFormat(vcl::pf32bit);
  label->PaintToBitmap(&disabled);
  EXPECT_EQ(-1, InkRows(disabled, kText).first);
  EXPECT_EQ(-1, InkRows(disabled, reddish).first);
  EXPECT_GE(InkRows(disabled, ::GetSysColor(COLOR_GRAYTEXT)).first, 0);

  label->SetTransparent(false);
  label->SetColor(static_cast<vcl::TColor>(RGB(0, 0, 90)));
  vcl::TBitmap opaque;
  opaque.SetPixelFormat(vcl::pf32bit);
  label->PaintToBitmap(&opaque);
  // The corners lie away from the letters, so they show the fill, and the two opposite ones
  // together show that it covers the whole label.
  EXPECT_EQ(RGB(0, 0, 90), PixelOf(opaque, 0, 0));
  EXPECT_EQ(RGB(0, 0, 90), PixelOf(opaque, opaque.Width() - 1, opaque.Height() - 1));
}

TEST_F(GsLabelTest, LayoutPlacesTheTextInATallerLabel) {
  GsLabel* label = NewLabel(L"MMMM");
  const int textHeight = label->Height();
  // Comes before the height: with AutoSize on, the label would keep to the size of its text.
  label->SetAutoSize(false);
  label->SetHeight(40);
  vcl::TBitmap top, center, bottom;
  for (vcl::TBitmap* b : {&top, &center, &bottom}) b->SetPixelFormat(vcl::pf32bit);
  label->PaintToBitmap(&top);
  label->SetLayout(vcl::tlCenter);
  label->PaintToBitmap(&center);
  label->SetLayout(vcl::tlBottom);
  label->PaintToBitmap(&bottom);
  const int inkTop = InkRows(top, kText).first;
  ASSERT_GE(inkTop, 0);
  // Rows are compared with the top layout, so the blank space above the letters cancels out. For a
  // text height of 17, 23 rows are spare: centred text moves down 11 and bottom text 23.
  EXPECT_EQ(inkTop + (40 - textHeight) / 2, InkRows(center, kText).first);
  EXPECT_EQ(inkTop + 40 - textHeight, InkRows(bottom, kText).first);
}

TEST_F(GsLabelTest, EmptyCaptionDrawsNothing) {
  GsLabel* label = NewLabel(L"");
  vcl::TBitmap bitmap;
  label->PaintToBitmap(&bitmap);
  EXPECT_TRUE(bitmap.Empty());  // not even sized
  bitmap.SetPixelFormat(vcl::pf32bit);
  bitmap.SetSize(50, 50);
  label->ComposeInto(&bitmap, true);
  // Given a size by hand, the bitmap still reads 0: a transparent label with no text leaves it
  // untouched.
  EXPECT_EQ(0u, PixelOf(bitmap, 1, 1));
}

}  // namespace
