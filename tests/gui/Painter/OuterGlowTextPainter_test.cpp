/*
 * Checks the glowing text painter on its own: its defaults, the size it measures, the image it
 * paints and the kernel it keeps. Radius, spread, offset and opacity are plain fields that a test
 * sets before a call, and the font is taken from the target's canvas. The fast glow is compared
 * pixel by pixel with the literal form, and text without glow with the shared text painter. The
 * last tests use TRadiateTextPainter directly, one of them on a mask small enough to follow each
 * value by hand.
 */
#include "gui/Painter/OuterGlowTextPainter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "gui/BitmapTestUtil.h"
#include "support/AssertThrower.h"

using namespace vcl;
using orvotest::FilledBitmap;
using orvotest::PixelOf;
using orvotest::SameImage;

namespace {

constexpr unsigned kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

void UseCaptionFont(TCanvas* canvas, TColor color = 0xDEDEDE) {
  canvas->Font().SetName(L"Arial");
  canvas->Font().SetHeight(15);
  canvas->Font().SetColor(color);
}

TEST(OuterGlowTextPainter, StartsWithTheDefaults) {
  auto painter = gs::NewOuterGlowTextPainter();
  EXPECT_EQ(255, painter->opacity);
  // With radius 0 there is no glow until a caller sets one.
  EXPECT_EQ(0u, painter->radius);
  EXPECT_EQ(0, painter->spread);
  EXPECT_EQ(0xBFFFFF, painter->color);
  EXPECT_EQ((TPoint{0, 0}), painter->offset);
  EXPECT_EQ(gs::GlowForm::Fast, painter->glowForm);
}

TEST(OuterGlowTextPainter, CalcTextRectGrowsByTheRadiusAndTheOffset) {
  auto bitmap = FilledBitmap(1, 1, pf32bit, {0, 0, 0, 0});
  UseCaptionFont(bitmap->Canvas());
  // An empty rectangle away from the origin: measuring has to keep the corner (10, 20) and move
  // only right and bottom.
  TRect plain{10, 20, 10, 20};
  gs::SharedTextPainter()->CalcTextRect(bitmap->Canvas(), L"Clear All", plain, DT_SINGLELINE);
  // A text of zero width gets no growth, so the cases below mean something only if the plain width
  // is positive.
  ASSERT_GT(plain.Width(), 0);
  // The growth is twice the radius plus the offset, for each axis. Radius 3 with offset (2, -1)
  // gives 6 + 2 = 8 to the right and 6 - 1 = 5 at the bottom; a negative offset makes the result
  // smaller.
  struct Case {
    unsigned radius;
    TPoint offset;
    int growRight, growBottom;
  } cases[] = {{0, {0, 0}, 0, 0}, {4, {0, 0}, 8, 8}, {0, {1, 1}, 1, 1}, {3, {2, -1}, 8, 5}};
  for (const Case& c : cases) {
    auto painter = gs::NewOuterGlowTextPainter();
    painter->radius = c.radius;
    painter->offset = c.offset;
    TRect rect{10, 20, 10, 20};
    painter->CalcTextRect(bitmap->Canvas(), L"Clear All", rect, DT_SINGLELINE);
    EXPECT_EQ((TRect{10, 20, plain.Right + c.growRight, plain.Bottom + c.growBottom}), rect) << c.radius;
    TRect narrow{10, 20, 10, 20};
    // The narrow string overload must measure the same as the wide one.
    painter->CalcTextRect(bitmap->Canvas(), "Clear All", narrow, DT_SINGLELINE);
    EXPECT_EQ(rect, narrow);
  }
  // An empty text measures no width: nothing is added.
  TRect emptyPlain{0, 0, 0, 0};
  gs::SharedTextPainter()->CalcTextRect(bitmap->Canvas(), L"", emptyPlain, DT_SINGLELINE);
  auto painter = gs::NewOuterGlowTextPainter();
  painter->radius = 4;
  painter->offset = TPoint{1, 1};
  // For a text with some width, radius 4 and offset (1, 1) would add 9 to the right and to the
  // bottom.
  TRect empty{0, 0, 0, 0};
  painter->CalcTextRect(bitmap->Canvas(), L"", empty, DT_SINGLELINE);
  EXPECT_EQ(emptyPlain, empty);
}

// One caption as the button draws it, with the fast glow and with the literal reference.
TEST(OuterGlowTextPainter, CaptionIsPixelForPixelTheLiteralReference) {
  // Six of the eight combinations of target, alpha blending and layer; both targets occur with and
  // without each of the two flags.
  struct Case {
    bool onCanvas, useAlphaBlend, asLayer;
  } cases[] = {{false, true, false}, {true, true, false}, {false, false, false},
               {true, false, false}, {false, true, true}, {true, false, true}};
  for (const Case& c : cases) {
    // Index 0 holds the literal form and index 1 the fast one.
    std::unique_ptr<TBitmap> painted[2];
    for (int form = 0; form < 2; ++form) {
      // Each form starts from a fresh background, since painting over the first result would mix
      // the two. The channels differ, so a mix-up of colours shows.
      painted[form] = FilledBitmap(160, 40, pf32bit, {40, 30, 20, 255});
      UseCaptionFont(painted[form]->Canvas());
      auto painter = gs::NewOuterGlowTextPainter();
      painter->radius = 4;
      painter->spread = 40;
      // The offsets differ so that exchanging x and y would change the picture.
      painter->offset = TPoint{1, 2};
      painter->glowForm = form == 0 ? gs::GlowForm::Literal : gs::GlowForm::Fast;
      const TRect rect{5, 0, 150, 40};
      if (c.onCanvas)
        painter->PaintText(painted[form]->Canvas(), L"Select All", rect, kCentred, c.asLayer, c.useAlphaBlend);
      else
        painter->PaintText(painted[form].get(), L"Select All", rect, kCentred, c.asLayer, c.useAlphaBlend);
    }
    // Equal images could both be blank, so the changed pixels are counted as well, more than 300
    // of 6400. The background for that count has three channels when neither alpha blending nor a
    // layer is asked for, and four otherwise, because a vector of the wrong length would make
    // every pixel count.
    EXPECT_TRUE(SameImage(*painted[0], *painted[1]))
        << "canvas " << c.onCanvas << ", alpha blend " << c.useAlphaBlend << ", layer " << c.asLayer;
    // The glow reaches beyond the glyphs: many pixels changed, in the glow's colour family.
    EXPECT_GT(orvotest::CountOtherThan(*painted[1], c.useAlphaBlend || c.asLayer ? std::vector<int>{40, 30, 20, 255}
                                                                                 : std::vector<int>{40, 30, 20}),
              300)
        << "canvas " << c.onCanvas << ", alpha blend " << c.useAlphaBlend << ", layer " << c.asLayer;
  }
}

TEST(OuterGlowTextPainter, RadiusZeroDrawsTheTextAloneAtTheOffset) {
  auto glowing = FilledBitmap(100, 30, pf32bit, {0, 0, 0, 255});
  auto plain = FilledBitmap(100, 30, pf32bit, {0, 0, 0, 255});
  UseCaptionFont(glowing->Canvas());
  UseCaptionFont(plain->Canvas());
  auto painter = gs::NewOuterGlowTextPainter();
  // Unequal offsets tell the axes apart: the reference rectangle ends at 100 - 2 = 98 and 30 - 1 =
  // 29.
  painter->offset = TPoint{2, 1};
  painter->PaintText(glowing.get(), L"Leave", TRect{0, 0, 100, 30}, kCentred, false, true);
  // A bitmap target narrows the text rectangle by the offset at the right and bottom.
  gs::SharedTextPainter()->PaintText(plain.get(), L"Leave", TRect{0, 0, 98, 29}, kCentred, false, true);
  EXPECT_TRUE(SameImage(*plain, *glowing));
  EXPECT_EQ(nullptr, painter->filterFactory.CachedFilter());  // no glow pass
}

TEST(OuterGlowTextPainter, RepeatedPaintsReuseTheKernelUntilTheRadiusChanges) {
  auto bitmap = FilledBitmap(80, 30, pf32bit, {0, 0, 0, 255});
  UseCaptionFont(bitmap->Canvas());
  auto painter = gs::NewOuterGlowTextPainter();
  painter->radius = 2;
  painter->PaintText(bitmap.get(), L"Ok", TRect{0, 0, 80, 30}, kCentred, false, true);
  // The factory keeps the kernel, and the same address after a second paint means that it was not
  // replaced.
  const gs::NeighborWeightedFilter* first = painter->filterFactory.CachedFilter();
  ASSERT_NE(nullptr, first);
  painter->PaintText(bitmap.get(), L"Ok", TRect{0, 0, 80, 30}, kCentred, false, true);
  EXPECT_EQ(first, painter->filterFactory.CachedFilter());
  // After the change the kernel's radius is checked and not its address, because a new object may
  // be placed where the old one was.
  painter->radius = 3;
  painter->PaintText(bitmap.get(), L"Ok", TRect{0, 0, 80, 30}, kCentred, false, true);
  ASSERT_NE(nullptr, painter->filterFactory.CachedFilter());
  EXPECT_EQ(3, painter->filterFactory.CachedFilter()->RowRadius());
}

TEST(RadiateTextPainter, ApplyGlowWritesStrengthAsAlphaInTheGlowColour) {
  auto mask = FilledBitmap(5, 3, pf32bit, {0, 0, 0, 0});
  // A single white pixel at column 2 of row 1 stands for the glyph. Its alpha stays 0, so the
  // alpha values expected below can only come from the glow.
  uint8_t* glyph = mask->ScanLine(1) + 2 * 4;
  glyph[0] = glyph[1] = glyph[2] = 255;
  auto premultiplied = std::make_unique<TBitmap>();
  // The copy is made before the first call, because ApplyGlow replaces the mask with the glow in
  // place.
  premultiplied->Assign(mask.get());
  gs::TRadiateTextPainter painter;
  painter.radius = 1;
  painter.ApplyGlow(mask.get(), TRect{0, 0, 5, 3}, false, 0xBFFFFF);
  EXPECT_EQ((std::vector<int>{191, 255, 255, 198}), PixelOf(*mask, 1, 1));  // 255 x 199 / 256 next to the glyph
  EXPECT_EQ((std::vector<int>{191, 255, 255, 255}), PixelOf(*mask, 2, 1));
  EXPECT_EQ((std::vector<int>{191, 255, 255, 154}), PixelOf(*mask, 1, 0));
  // Two pixels from the glyph is beyond radius 1, so the strength is 0; in straight form the glow
  // colour is written all the same.
  EXPECT_EQ((std::vector<int>{191, 255, 255, 0}), PixelOf(*mask, 0, 1));
  painter.ApplyGlow(premultiplied.get(), TRect{0, 0, 5, 3}, true, 0xBFFFFF);
  // Premultiplied colour is scaled by the strength: 191 x 198 / 255 gives 148, and 255 becomes
  // 198. At strength 0 all four bytes are therefore 0.
  EXPECT_EQ((std::vector<int>{148, 198, 198, 198}), PixelOf(*premultiplied, 1, 1));
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), PixelOf(*premultiplied, 0, 1));

  // A 24-bit pixel has no fourth byte to hold the strength, so the call must be refused.
  auto rgb = FilledBitmap(3, 3, pf24bit, {0, 0, 0});
  EXPECT_ORVO_ASSERT(painter.ApplyGlow(rgb.get(), TRect{0, 0, 3, 3}, true, 0xBFFFFF), "bitmap->PixelFormat == pf32bit");
}

TEST(RadiateTextPainter, OpacityZeroGlowsNotAtAll) {
  auto bitmap = FilledBitmap(80, 30, pf32bit, {9, 8, 7, 255});
  auto untouched = FilledBitmap(80, 30, pf32bit, {9, 8, 7, 255});
  // White text on a dark background: if this painter drew the glyphs themselves, the bitmap would
  // change even at opacity 0.
  UseCaptionFont(bitmap->Canvas(), clWhite);
  gs::TRadiateTextPainter painter;
  painter.radius = 3;
  painter.opacity = 0;
  painter.PaintText(bitmap.get(), L"Glow", TRect{0, 0, 80, 30}, kCentred, false, true);
  EXPECT_TRUE(SameImage(*untouched, *bitmap));
  // The same painter and bitmap now glow, which shows that the opacity alone held the paint back.
  painter.opacity = 255;
  painter.PaintText(bitmap.get(), L"Glow", TRect{0, 0, 80, 30}, kCentred, false, true);
  EXPECT_FALSE(SameImage(*untouched, *bitmap));
}

}  // namespace
