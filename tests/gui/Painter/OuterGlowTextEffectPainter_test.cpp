/*
 * Checks that an effect's painter draws and measures in the effect's font and with the effect's
 * glow parameters. TestEffect supplies both, and the tests change its glow painter before they
 * paint. The expected image or size comes from the glow painter or the shared text painter, called
 * directly after the effect's font has been assigned to the canvas by hand.
 */
#include "gui/Painter/OuterGlowTextEffectPainter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "gui/BitmapTestUtil.h"

using namespace vcl;
using orvotest::FilledBitmap;
using orvotest::SameImage;

namespace {

// DT_VCENTER takes effect only together with DT_SINGLELINE.
constexpr unsigned kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

// The part of a caption effect the painter reads: a font and the glow parameters.
class TestEffect final : public gs::GsTextEffectSettings {
public:
  TestEffect() : m_painter(*this) {
    m_font.SetName(L"Arial");
    m_font.SetHeight(15);
    m_font.SetColor(0x8F8F90);
  }
  TFont& Font() override { return m_font; }
  gs::TOuterGlowTextPainter& GlowPainter() override { return *m_glow; }
  gs::GsOuterGlowTextEffectPainter& Painter() { return m_painter; }

private:
  TFont m_font;
  gs::TextPainterHolder<gs::TOuterGlowTextPainter> m_glow = gs::NewOuterGlowTextPainter();
  // Declared last, so that the font and the glow painter are already built when this member
  // receives the effect, and are destroyed after it.
  gs::GsOuterGlowTextEffectPainter m_painter;
};

TEST(GsOuterGlowTextEffectPainter, DrawsInTheEffectsFontWithItsGlow) {
  TestEffect effect;
  effect.GlowPainter().radius = 2;
  auto viaEffect = FilledBitmap(100, 30, pf32bit, {0, 0, 0, 255});
  auto direct = FilledBitmap(100, 30, pf32bit, {0, 0, 0, 255});
  effect.Painter().PaintText(viaEffect.get(), L"Install", TRect{0, 0, 100, 30}, kCentred, false, true);
  // Painting leaves the effect's font on the target's canvas, which these checks rely on.
  EXPECT_EQ(L"Arial", viaEffect->Canvas()->Font().Name());
  EXPECT_EQ(0x8F8F90, viaEffect->Canvas()->Font().Color());
  // The glow painter draws in whatever font the canvas has, so the direct bitmap needs the font
  // set first.
  direct->Canvas()->Font().Assign(effect.Font());
  effect.GlowPainter().PaintText(direct.get(), L"Install", TRect{0, 0, 100, 30}, kCentred, false, true);
  EXPECT_TRUE(SameImage(*direct, *viaEffect));

  auto onCanvas = FilledBitmap(100, 30, pf32bit, {0, 0, 0, 255});
  effect.Painter().PaintText(onCanvas->Canvas(), L"Install", TRect{0, 0, 100, 30}, kCentred, false, true);
  EXPECT_EQ(15, onCanvas->Canvas()->Font().Height());
  // For the canvas overload it is enough that something was drawn; the untouched background is the
  // counterpart.
  EXPECT_FALSE(SameImage(*onCanvas, *FilledBitmap(100, 30, pf32bit, {0, 0, 0, 255})));
}

// The pressed caption: offset (1, 1), no glow. The text lands in (Left + 1, Top + 1, Right, Bottom).
TEST(GsOuterGlowTextEffectPainter, AnOffsetMovesTheTextOnePixelAndClipsItToTheRectangle) {
  TestEffect effect;
  // The radius stays at its default of 0, so the plain text painter can give the expected image.
  effect.GlowPainter().offset = TPoint{1, 1};
  const TRect rect{5, 3, 85, 23};
  auto viaEffect = FilledBitmap(100, 30, pf32bit, {60, 60, 60, 255});
  effect.Painter().PaintText(viaEffect.get(), L"Install", rect, kCentred, false, true);
  auto expected = FilledBitmap(100, 30, pf32bit, {60, 60, 60, 255});
  expected->Canvas()->Font().Assign(effect.Font());
  // Left and top move by the offset, 5 + 1 = 6 and 3 + 1 = 4, while right 85 and bottom 23 stay
  // and cut the text.
  gs::SharedTextPainter()->PaintText(expected.get(), L"Install", TRect{6, 4, 85, 23}, kCentred, false, true);
  EXPECT_TRUE(SameImage(*expected, *viaEffect));
}

TEST(GsOuterGlowTextEffectPainter, AShiftedGlowStaysInsideTheRectangle) {
  TestEffect effect;
  effect.GlowPainter().radius = 4;
  effect.GlowPainter().offset = TPoint{3, 3};
  const TRect rect{20, 5, 75, 30};  // the shifted glow would reach x = 78
  // The bitmap extends past the rectangle on all four sides, so paint that spills over lands on
  // pixels that are checked instead of being lost at the bitmap's edge.
  auto bitmap = FilledBitmap(80, 40, pf32bit, {60, 60, 60, 255});
  effect.Painter().PaintText(bitmap.get(), L"Wide caption", rect, DT_LEFT | DT_TOP | DT_SINGLELINE, false, true);
  int inside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool changed = orvotest::PixelOf(*bitmap, x, y) != std::vector<int>{60, 60, 60, 255};
      // Right and bottom are exclusive: x = 74 is inside the rectangle, x = 75 is not.
      const bool inRect = x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
      if (!inRect) {
        EXPECT_FALSE(changed) << x << ", " << y;
      }
      inside += changed;
    }
  // Without this a painter that draws nothing would pass.
  EXPECT_GT(inside, 50);
}

TEST(GsOuterGlowTextEffectPainter, MeasuresInTheEffectsFont) {
  TestEffect effect;
  effect.GlowPainter().radius = 2;
  effect.GlowPainter().offset = TPoint{1, 1};
  auto bitmap = FilledBitmap(1, 1, pf32bit, {0, 0, 0, 0});
  TRect plain{0, 0, 0, 0};
  bitmap->Canvas()->Font().Assign(effect.Font());
  gs::SharedTextPainter()->CalcTextRect(bitmap->Canvas(), L"Uninstall", plain, DT_SINGLELINE);
  // A wrong font height is put on the canvas on purpose; measuring must replace it with the
  // effect's 15, or the size below would come out larger.
  bitmap->Canvas()->Font().SetHeight(40);
  TRect rect{0, 0, 0, 0};
  effect.Painter().CalcTextRect(bitmap->Canvas(), L"Uninstall", rect, DT_SINGLELINE);
  EXPECT_EQ(15, bitmap->Canvas()->Font().Height());
  // The glow adds its radius on both sides and the offset once: 2 x 2 + 1 = 5 in each direction.
  EXPECT_EQ((TRect{0, 0, plain.Right + 5, plain.Bottom + 5}), rect);
}

}  // namespace
