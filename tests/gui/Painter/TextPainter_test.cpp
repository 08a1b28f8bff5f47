/*
 * Draws short captions into small bitmaps through the shared text painter and checks the result
 * pixel by pixel. A test fills a bitmap with one known colour, sets the font on its canvas,
 * paints, and then compares each pixel with the fill or with the font colour. The painter takes
 * its font and colour from the canvas, so UseCaptionFont has to run before PaintText or
 * CalcTextRect. Pixels are read as blue, green, red, alpha.
 */
#include "gui/Painter/TextPainter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "gui/BitmapTestUtil.h"
#include "support/AssertThrower.h"

using namespace vcl;
using namespace gs;
using orvotest::CountOtherThan;
using orvotest::FilledBitmap;
using orvotest::PixelOf;

namespace {

// DT_VCENTER has an effect only together with DT_SINGLELINE, so the two flags must stay together.
constexpr unsigned kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

void UseCaptionFont(TCanvas* canvas, TColor color) {
  canvas->Font().SetName(L"Arial");
  canvas->Font().SetHeight(15);
  canvas->Font().SetColor(color);
}

TEST(TextPainter, PlainTextGoesOnATransparentBackground) {
  auto bitmap = FilledBitmap(80, 20, pf32bit, {10, 20, 30, 255});
  UseCaptionFont(bitmap->Canvas(), RGB(255, 0, 0));
  gs::SharedTextPainter()->PaintText(bitmap.get(), L"Install", TRect{0, 0, 80, 20}, kCentred, false, false);
  int red = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) {
      const std::vector<int> p = PixelOf(*bitmap, x, y);
      // A pure red pixel reads {0, 0, 255}; the true comparison adds 1 to the count.
      red += p[0] == 0 && p[1] == 0 && p[2] == 255;
    }
  EXPECT_GT(red, 20);
  EXPECT_EQ(red, CountOtherThan(*bitmap, {10, 20, 30, 255}));  // nothing but the text, no background box
  EXPECT_EQ((std::vector<int>{10, 20, 30, 255}), PixelOf(*bitmap, 0, 0));
}

TEST(TextPainter, AlphaBlendedTextKeepsTheBackgroundAndItsAlpha) {
  auto bitmap = FilledBitmap(80, 20, pf32bit, {10, 20, 30, 255});
  UseCaptionFont(bitmap->Canvas(), RGB(0, 0, 255));
  gs::SharedTextPainter()->PaintText(bitmap.get(), "Install", TRect{0, 0, 80, 20}, kCentred, false, true);
  int glyph = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) {
      const std::vector<int> p = PixelOf(*bitmap, x, y);
      // GDI text output clears the alpha byte of a 32-bit bitmap, so 255 everywhere means that the
      // painter kept or restored it.
      EXPECT_EQ(255, p[3]);
      if (p != std::vector<int>{10, 20, 30, 255}) {
        ++glyph;
        EXPECT_EQ(0, p[1]) << x << ", " << y;  // text drawn without smoothing at this size: pure font colour
      }
    }
  EXPECT_GT(glyph, 20);
}

TEST(TextPainter, LayerModeReplacesTheRectangleWithAPremultipliedTextLayer) {
  auto bitmap = FilledBitmap(60, 20, pf32bit, {1, 2, 3, 4});
  // The colour is laid out as 0xBBGGRR: blue 191, green 255, red 255.
  UseCaptionFont(bitmap->Canvas(), 0xBFFFFF);
  gs::SharedTextPainter()->PaintText(bitmap.get(), L"Leave", TRect{10, 0, 60, 20}, kCentred, true, true);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), PixelOf(*bitmap, 9, 10));
  int glyph = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 10; x < 60; ++x) {
      const std::vector<int> p = PixelOf(*bitmap, x, y);
      // Where no glyph falls the old {1, 2, 3, 4} must be gone too, since the layer replaces the
      // rectangle instead of blending into it.
      if (p[3] == 0) {
        EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), p);
      } else {
        ++glyph;
        EXPECT_EQ(p[3] * 255 / 255, p[1]);  // green 255 scaled by the coverage
        EXPECT_EQ(191 * p[3] / 255, p[0]);
      }
    }
  EXPECT_GT(glyph, 20);

  // On a canvas the same layer is made off-screen and copied over the rectangle.
  auto onCanvas = FilledBitmap(60, 20, pf32bit, {1, 2, 3, 4});
  UseCaptionFont(onCanvas->Canvas(), 0xBFFFFF);
  gs::SharedTextPainter()->PaintText(onCanvas->Canvas(), L"Leave", TRect{10, 0, 60, 20}, kCentred, true, true);
  EXPECT_TRUE(orvotest::SameImage(*bitmap, *onCanvas));
}

TEST(TextPainter, CalcTextRectMeasuresWithTheCanvasFont) {
  auto bitmap = FilledBitmap(1, 1, pf32bit, {0, 0, 0, 0});
  UseCaptionFont(bitmap->Canvas(), clBlack);
  // An empty rectangle away from the origin shows that measuring keeps the corner and moves just
  // the right and bottom edges.
  TRect rect{5, 7, 5, 7};
  gs::SharedTextPainter()->CalcTextRect(bitmap->Canvas(), L"Select All", rect, DT_SINGLELINE);
  EXPECT_EQ(5, rect.Left);
  EXPECT_EQ(7, rect.Top);
  EXPECT_GT(rect.Width(), 40);
  EXPECT_GE(rect.Height(), 15);
}

TEST(TextPainter, TheSharedPainterStaysAfterRelease) {
  TTextPainter* shared = SharedTextPainter();
  shared->Release();
  EXPECT_EQ(shared, SharedTextPainter());
}

TEST(RenderTextLayer, ALayerThatIsNotThirtyTwoBitIsAProgrammingError) {
  auto bitmap = FilledBitmap(4, 4, pf24bit, {0, 0, 0});
  EXPECT_ORVO_ASSERT(RenderTextLayer(bitmap.get(), TRect{0, 0, 4, 4}, L"x", 0), "layer->PixelFormat() == vcl::pf32bit");
}

}  // namespace
