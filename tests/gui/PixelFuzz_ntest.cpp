// Random and degenerate images, rectangles and points far outside, every glow radius: under the host
// build's sanitizers nothing may read or write outside an image, and the two glow forms must agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "gui/Painter/filter/Glow.h"
#include "gui/Painter/filter/OuterGlowFilterFactory.h"
#include "gui/graphics/pixels/ClipBlit.h"
#include "gui/graphics/pixels/PixelBlend.h"
#include "gui/graphics/pixels/TestImage.h"

using orvotest::TestImage;

namespace {

// Source of random test input, weighted towards the values where bounds and rounding go wrong:
// empty images, inverted rectangles, the ends of an int, and bytes 0 and 255. Each draw advances
// the one generator, so adding or moving a call changes all the cases after it.
class Fuzzer {
public:
  explicit Fuzzer(unsigned start) : m_random(start) {}  // the same start gives the same cases

  // Both ends are included, and low must not exceed high.
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
  bool OneIn(int n) { return Between(1, n) == 1; }

  // Mostly small, sometimes 0 or 1.
  int Size() {
    if (OneIn(8)) return Between(0, 1);
    return Between(2, 24);
  }
  // Near the images, far outside them, or at the ends of an int.
  int Coordinate() {
    // Seven draws in ten stay near the images, so that most rounds still touch pixels. The cases
    // close to INT_MIN and INT_MAX make plain int additions overflow in code that does not widen
    // first.
    switch (Between(0, 9)) {
      case 0:
        return Between(-1000000, 1000000);
      case 1:
        return OneIn(2) ? INT_MIN : INT_MAX;
      case 2:
        return OneIn(2) ? INT_MIN + Between(0, 40) : INT_MAX - Between(0, 40);
      default:
        return Between(-30, 30);
    }
  }
  gs::PixelRect Rect() {
    // Braces fix the order of evaluation from left to right, so left is drawn before top with any
    // compiler.
    gs::PixelRect r{Coordinate(), Coordinate(), 0, 0};
    // Mostly a sensible size from the corner, sometimes anything (inverted included).
    if (OneIn(3)) {
      r.right = Coordinate();
      r.bottom = Coordinate();
    } else {
      // The sum is formed in 64 bits and then clamped: INT_MAX + 40 would overflow an int but ends
      // up as INT_MAX here. A draw below 0 gives an inverted rectangle, and 0 an empty one.
      r.right = Clamp(static_cast<long long>(r.left) + Between(-2, 40));
      r.bottom = Clamp(static_cast<long long>(r.top) + Between(-2, 40));
    }
    return r;
  }
  gs::PixelPoint Point() { return gs::PixelPoint{Coordinate(), Coordinate()}; }
  TestImage Image(int bytesPerPixel) {
    TestImage image(Size(), Size(), bytesPerPixel, OneIn(2));
    for (uint8_t& b : image.Bytes()) b = OneIn(3) ? 0 : static_cast<uint8_t>(Between(0, 255));
    return image;
  }
  // White text on black without smoothing: every pixel 0 or 255.
  TestImage BinaryMask() {
    TestImage image(Size(), Size(), 4, OneIn(2));
    std::vector<uint8_t>& bytes = image.Bytes();
    // Written as i + 4 <= size so that an empty image ends the loop at once; size - 4 would wrap
    // around. The fourth byte of a pixel is left as it was.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      const uint8_t level = OneIn(3) ? 255 : 0;
      bytes[i] = bytes[i + 1] = bytes[i + 2] = level;
    }
    return image;
  }
  // A quarter of the draws give 0 and a quarter 255, where blends and opacities have their special
  // cases.
  uint8_t Byte() {
    switch (Between(0, 3)) {
      case 0:
        return 0;
      case 1:
        return 255;
      default:
        return static_cast<uint8_t>(Between(0, 255));
    }
  }

private:
  static int Clamp(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

  std::mt19937 m_random;
};

// Right and bottom are exclusive, so an edge equal to the width or height still fits.
bool Inside(const gs::PixelRect& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

TEST(PixelFuzz, BlendsCopiesAndMasksStayInsideTheirImages) {
  Fuzzer fuzz(20240611);
  for (int round = 0; round < 3000; ++round) {
    TestImage target = fuzz.Image(fuzz.OneIn(2) ? 3 : 4);
    TestImage source = fuzz.Image(4);
    const gs::PixelRect rect = fuzz.Rect();
    // Not const, because clipping moves the point together with the left and top edges of the
    // rectangle.
    gs::PixelPoint point = fuzz.Point();
    const uint8_t opacity = fuzz.Byte();

    gs::BlendPixels(target.View(), rect, source.View(), point, opacity);

    // Clipped with no viewport origins, a non-empty result lies inside both images.
    const gs::PixelRect clipped = gs::ClipBlitRect(rect, point, target.View().width, target.View().height,
                                                   source.View().width, source.View().height, {}, {});
    // An empty or inverted result means that there is nothing to draw, and its edges may lie
    // outside, so only a real rectangle is checked.
    if (clipped.left < clipped.right && clipped.top < clipped.bottom) {
      EXPECT_TRUE(Inside(clipped, target.View().width, target.View().height));
      // Built from the moved point: the source area has the size of the clipped target area.
      const gs::PixelRect fromSource{point.x, point.y, point.x + (clipped.right - clipped.left),
                                     point.y + (clipped.bottom - clipped.top)};
      EXPECT_TRUE(Inside(fromSource, source.View().width, source.View().height));
    }
    // Also runs for an inverted result, which the blend has to treat as empty.
    gs::BlendPixels(target.View(), clipped, source.View(), point, opacity);
    // A fresh point, since the first one has already been clipped. The result of the next call is
    // dropped; extreme origins are there to exercise its arithmetic.
    gs::PixelPoint other = fuzz.Point();
    gs::ClipBlitRect(rect, other, fuzz.Size(), fuzz.Size(), fuzz.Size(), fuzz.Size(), fuzz.Point(), fuzz.Point());

    // Both calls change the source, so they come last in the round.
    gs::PremultiplyPixels(source.View());
    gs::ApplyMaskAlpha(source.View(), fuzz.Rect(), target.View());
  }
}

TEST(PixelFuzz, BothGlowFormsAgreeForEveryRadiusAndNeverLeaveTheImage) {
  Fuzzer fuzz(7);
  // One factory per form, so that each builds and caches its own kernels and neither can lean on
  // the other's state.
  gs::OuterGlowFilterFactory literalFactory;
  gs::OuterGlowFilterFactory fastFactory;
  for (int round = 0; round < 340; ++round) {
    // Radii 0 to 16 take turns, and 340 rounds give each of them 20 times.
    const int radius = round % 17;
    TestImage mask = fuzz.OneIn(2) ? fuzz.BinaryMask() : fuzz.Image(fuzz.OneIn(3) ? 3 : 4);
    // Mostly over the mask, partly outside it; sometimes anywhere.
    gs::PixelRect rect{fuzz.Between(-4, 4), fuzz.Between(-4, 4), 0, 0};
    rect.right = rect.left + fuzz.Between(-1, 30);
    rect.bottom = rect.top + fuzz.Between(-1, 30);
    if (fuzz.OneIn(10)) rect = fuzz.Rect();
    // The differences are taken in 64 bits because the corners may be at opposite ends of an int.
    // A rectangle that is too large shrinks to an empty one at the same corner, which keeps its
    // extreme position in the test.
    if (rect.right - static_cast<long long>(rect.left) > 64 || rect.bottom - static_cast<long long>(rect.top) > 64)
      rect = gs::PixelRect{rect.left, rect.top, rect.left, rect.top};  // keep the grids small
    const uint8_t spread = fuzz.Byte();
    const uint8_t opacity = fuzz.Byte();
    const gs::IntGrid literal =
        gs::GlowStrengths(mask.View(), rect, literalFactory, radius, spread, opacity, gs::GlowForm::Literal);
    const gs::IntGrid fast =
        gs::GlowStrengths(mask.View(), rect, fastFactory, radius, spread, opacity, gs::GlowForm::Fast);
    ASSERT_EQ(literal, fast) << "round " << round << ", radius " << radius;
    if (mask.View().bytesPerPixel == 4) {
      // The whole glow pass, both ways, over copies of the mask.
      TestImage literalLayer = mask;
      TestImage fastLayer = mask;
      const bool premultiplied = fuzz.OneIn(2);
      const uint8_t blue = fuzz.Byte();
      gs::ApplyGlowPixels(literalLayer.View(), rect, literalFactory, radius, spread, opacity, premultiplied, blue, 255,
                          191, gs::GlowForm::Literal);
      gs::ApplyGlowPixels(fastLayer.View(), rect, fastFactory, radius, spread, opacity, premultiplied, blue, 255, 191,
                          gs::GlowForm::Fast);
      ASSERT_EQ(literalLayer.Bytes(), fastLayer.Bytes()) << "round " << round << ", radius " << radius;
      // This rectangle is drawn independently of the strengths, so the two sizes need not match.
      // It overwrites the mask, which is not read again in this round.
      gs::WriteGlow(mask.View(), fuzz.Rect(), fast, true, 1, 2, 3);
    }
  }
}

}  // namespace
