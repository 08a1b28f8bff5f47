/*
 * Checks blending, clipping and copying between real bitmaps with pixels whose results can be
 * worked out by hand. Two kinds of blend are covered: straight alpha, which turns the target into
 * a 24-bit bitmap, and premultiplied alpha, which keeps a 32-bit one. The clipped versions first
 * cut the rectangle and the source point to both bitmaps. The canvas versions must then give the
 * same pixels as the clipped ones. Many tests number the source pixels by position, so a result
 * also tells where it was read from.
 */
#include "gui/graphics/BitmapBlend.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gui/graphics/BitmapCopy.h"
#include "support/AssertThrower.h"

using namespace vcl;
using namespace gs;

namespace {

// Returns blue, green, red and, for a 32-bit bitmap, alpha. The position must lie inside the
// bitmap, as it is turned straight into an address.
std::vector<int> Pixel(TBitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.ScanLine(y) + x * bitmap.BytesPerPixel();
  return std::vector<int>(p, p + bitmap.BytesPerPixel());
}

// Writes as many bytes as there are channels. The list must match the pixel format: a fourth value
// in a 24-bit bitmap would spill into the next pixel.
void SetPixel(TBitmap& bitmap, int x, int y, std::vector<int> channels) {
  uint8_t* p = bitmap.ScanLine(y) + x * bitmap.BytesPerPixel();
  for (int c : channels) *p++ = static_cast<uint8_t>(c);
}

void Fill(TBitmap& bitmap, std::vector<int> channels) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) SetPixel(bitmap, x, y, channels);
}

// Pixel (x, y) holds (x, y, 0, alpha) so that a test sees where a copied pixel came from.
void FillNumbered(TBitmap& bitmap, int alpha) {
  // Four channels are written, so the bitmap must be 32-bit, and positions above 255 would wrap in
  // their byte.
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) SetPixel(bitmap, x, y, {x, y, 0, alpha});
}

// A target of a chosen format and a 32-bit source. Several tests rely on the pixels of a new
// bitmap being zero.
struct Bitmaps {
  TBitmap target, source;
  Bitmaps(int tw, int th, TPixelFormat tf, int sw, int sh) {
    target.SetPixelFormat(tf);
    target.SetSize(tw, th);
    source.SetPixelFormat(pf32bit);
    source.SetSize(sw, sh);
  }
};

TEST(BlendBitmap, BlendsStraightAlphaIntoATargetThatBecomesTwentyFourBit) {
  Bitmaps b(3, 2, pf32bit, 2, 2);
  Fill(b.target, {99, 99, 99, 77});
  // Over the 99 of the target: 100 x 230 / 255 + 99 x 25 / 255 = 90.2 + 9.7, and the fraction is
  // dropped.
  SetPixel(b.source, 1, 1, {100, 100, 100, 230});  // 99.9 comes out as 99
  SetPixel(b.source, 0, 1, {200, 100, 50, 255});
  // Source (0, 0) lands on target (1, 0), so source (1, 1) goes to (2, 1) and source (0, 1) to (1,
  // 1). Column 0 stays outside.
  BlendBitmap(&b.target, TRect{1, 0, 3, 2}, &b.source, TPoint{0, 0}, 255);
  EXPECT_EQ(pf24bit, b.target.PixelFormat());
  EXPECT_EQ((std::vector<int>{99, 99, 99}), Pixel(b.target, 2, 1));
  EXPECT_EQ((std::vector<int>{200, 100, 50}), Pixel(b.target, 1, 1));
  EXPECT_EQ((std::vector<int>{99, 99, 99}), Pixel(b.target, 0, 1));

  // The whole source goes to the top left corner, so target (0, 1) now faces source (0, 1).
  BlendWholeBitmap(&b.target, &b.source, 0);  // opacity 0 draws nothing
  EXPECT_EQ((std::vector<int>{99, 99, 99}), Pixel(b.target, 0, 1));
  BlendWholeBitmap(&b.target, &b.source, 255);
  EXPECT_EQ((std::vector<int>{200, 100, 50}), Pixel(b.target, 0, 1));
}

TEST(BlendBitmap, ASourceThatIsNotThirtyTwoBitIsAProgrammingError) {
  Bitmaps b(2, 2, pf24bit, 2, 2);
  b.source.SetPixelFormat(pf24bit);
  EXPECT_ORVO_ASSERT(BlendBitmap(&b.target, TRect{0, 0, 2, 2}, &b.source, TPoint{0, 0}, 255),
                     "src->PixelFormat == pf32bit");
}

TEST(AlphaBlendBitmap, PutsPremultipliedPixelsDownAtConstantOpacity) {
  Bitmaps b(3, 1, pf32bit, 3, 1);
  Fill(b.target, {10, 20, 30, 255});
  SetPixel(b.source, 0, 0, {40, 50, 60, 255});  // opaque: replaces
  SetPixel(b.source, 1, 0, {0, 0, 0, 0});       // transparent: leaves
  SetPixel(b.source, 2, 0, {100, 50, 25, 128});
  AlphaBlendBitmap(&b.target, TRect{0, 0, 3, 1}, &b.source, TPoint{0, 0}, 255);
  EXPECT_EQ((std::vector<int>{40, 50, 60, 255}), Pixel(b.target, 0, 0));
  EXPECT_EQ((std::vector<int>{10, 20, 30, 255}), Pixel(b.target, 1, 0));
  const std::vector<int> half = Pixel(b.target, 2, 0);  // 100 + 10 x 127 / 255 and so on
  // The exact values are 104.98, 59.96 and 39.94; the tolerance of 1 allows for either way of
  // rounding.
  EXPECT_NEAR(105, half[0], 1);
  EXPECT_NEAR(60, half[1], 1);
  EXPECT_NEAR(40, half[2], 1);

  Fill(b.target, {10, 20, 30, 255});
  // The constant opacity applies on top of the pixel's own alpha, so at 0 even the opaque pixel
  // leaves the target alone.
  AlphaBlendBitmap(&b.target, TRect{0, 0, 3, 1}, &b.source, TPoint{0, 0}, 0);
  EXPECT_EQ((std::vector<int>{10, 20, 30, 255}), Pixel(b.target, 0, 0));
  AlphaBlendBitmap(&b.target, TRect{2, 0, 0, 1}, &b.source, TPoint{0, 0}, 255);  // inverted: nothing
  EXPECT_EQ((std::vector<int>{10, 20, 30, 255}), Pixel(b.target, 0, 0));

  // A 24-bit source has no alpha of its own: the opacity alone counts.
  TBitmap plain;
  plain.SetPixelFormat(pf24bit);
  plain.SetSize(1, 1);
  SetPixel(plain, 0, 0, {200, 200, 200});
  AlphaBlendBitmap(&b.target, TRect{1, 0, 2, 1}, &plain, TPoint{0, 0}, 255);
  EXPECT_EQ(200, Pixel(b.target, 1, 0)[0]);
}

TEST(PremultiplyAlpha, ScalesThirtyTwoBitColoursAndLeavesOthersAlone) {
  TBitmap straight;
  straight.SetPixelFormat(pf32bit);
  straight.SetSize(1, 1);
  SetPixel(straight, 0, 0, {200, 100, 50, 128});
  // 200 x 128 / 255 = 100.4, 100 x 128 / 255 = 50.2 and 50 x 128 / 255 = 25.1; the alpha itself is
  // not scaled.
  PremultiplyAlpha(&straight);
  EXPECT_EQ((std::vector<int>{100, 50, 25, 128}), Pixel(straight, 0, 0));
  TBitmap rgb;
  rgb.SetPixelFormat(pf24bit);
  rgb.SetSize(1, 1);
  SetPixel(rgb, 0, 0, {200, 100, 50});
  PremultiplyAlpha(&rgb);
  EXPECT_EQ((std::vector<int>{200, 100, 50}), Pixel(rgb, 0, 0));
}

TEST(ClipBlit, CutsToBothBitmapsThroughTheirViewportOrigins) {
  Bitmaps b(100, 50, pf32bit, 30, 20);
  // Cutting one side moves the other. A left edge of -10 is raised to 0 and the point goes from 0
  // to 10; a point of -5 is raised to 0 and the left edge goes from 0 to 5.
  struct Case {
    TRect rect;
    TPoint point;
    POINT targetOrigin;
    TRect expectedRect;
    TPoint expectedPoint;
  } cases[] = {
      {{-10, 0, 20, 5}, {0, 0}, {0, 0}, {0, 0, 20, 5}, {10, 0}},
      {{0, 0, 20, 5}, {-5, 0}, {0, 0}, {5, 0, 20, 5}, {0, 0}},
      {{0, 0, 50, 5}, {3, 0}, {0, 0}, {0, 0, 27, 5}, {3, 0}},        // the source is 30 wide
      {{200, 0, 250, 5}, {0, 0}, {0, 0}, {200, 0, 100, 5}, {0, 0}},  // wholly outside: inverted
      {{0, 0, 20, 5}, {0, 0}, {90, 0}, {0, 0, 10, 5}, {0, 0}},       // the canvas draws from x = 90
  };
  // The origin is set absolutely for each case, so the cases do not build on each other.
  for (const Case& c : cases) {
    ::SetViewportOrgEx(b.target.Canvas()->Handle(), c.targetOrigin.x, c.targetOrigin.y, nullptr);
    // ClipBlit changes the point it is given, so the table entry is copied first.
    TPoint point = c.point;
    EXPECT_EQ(c.expectedRect, ClipBlit(&b.target, c.rect, &b.source, point))
        << c.rect.Left << ", " << c.rect.Top << ", " << c.rect.Right << ", " << c.rect.Bottom;
    EXPECT_EQ(c.expectedPoint, point);
  }
}

TEST(ClippedBlends, DrawOnlyWhatBothBitmapsHoldAndKeepTheCallersPoint) {
  Bitmaps b(4, 2, pf32bit, 12, 2);
  FillNumbered(b.source, 255);
  const TPoint point{0, 0};
  // The left edge moves from -10 to 0 and the source point to 10. The source is 12 wide, so only
  // columns 10 and 11 are left for a target of 4.
  AlphaBlendBitmapClipped(&b.target, TRect{-10, 0, 4, 2}, &b.source, point, 255);
  EXPECT_EQ((std::vector<int>{10, 0, 0, 255}), Pixel(b.target, 0, 0));  // from source x = 10
  EXPECT_EQ((std::vector<int>{11, 1, 0, 255}), Pixel(b.target, 1, 1));
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), Pixel(b.target, 2, 0));  // the source ends at x = 11
  EXPECT_EQ(0, point.X);

  Bitmaps s(4, 2, pf24bit, 12, 2);
  FillNumbered(s.source, 255);
  BlendBitmapClipped(&s.target, TRect{1, 0, 9, 9}, &s.source, TPoint{-2, 0}, 255);
  EXPECT_EQ((std::vector<int>{0, 0, 0}), Pixel(s.target, 2, 0));  // the point's -2 moved the left edge to 3
  EXPECT_EQ((std::vector<int>{0, 1, 0}), Pixel(s.target, 3, 1));
}

TEST(Copies, CopyOpaquelyWithTheAlphaBytes) {
  Bitmaps b(4, 3, pf32bit, 5, 5);
  FillNumbered(b.source, 77);
  // Target (1, 1) takes source (2, 3) and target (2, 2) takes source (3, 4). The alpha of 77
  // arrives unchanged, which a blend would not give.
  CopyBitmapToBitmap(&b.target, TRect{1, 1, 3, 3}, &b.source, TPoint{2, 3});
  EXPECT_EQ((std::vector<int>{2, 3, 0, 77}), Pixel(b.target, 1, 1));
  EXPECT_EQ((std::vector<int>{3, 4, 0, 77}), Pixel(b.target, 2, 2));
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), Pixel(b.target, 0, 0));

  // No size is set: the copy has to size the bitmap to the rectangle, 3 x 2 here.
  TBitmap part;
  part.SetPixelFormat(pf32bit);
  // With this mode in force the copy would come out black. The canvas is expected to be left in
  // cmSrcCopy afterwards, not in the mode set here.
  b.source.Canvas()->SetCopyMode(cmBlackness);
  CopyCanvasToBitmap(b.source.Canvas(), &part, TRect{1, 2, 4, 4});
  EXPECT_EQ(cmSrcCopy, b.source.Canvas()->CopyMode());
  EXPECT_EQ(3, part.Width());
  EXPECT_EQ(2, part.Height());
  EXPECT_EQ((std::vector<int>{1, 2, 0, 77}), Pixel(part, 0, 0));
  EXPECT_EQ((std::vector<int>{3, 3, 0, 77}), Pixel(part, 2, 1));
}

TEST(CanvasRoutes, BlendThroughAScratchBitmapLikeTheDirectRoutes) {
  TBitmap source;
  source.SetPixelFormat(pf32bit);
  source.SetSize(3, 3);
  // The numbered colours are at most 2, below the alpha of 128, so the pixels are valid both as
  // straight and as premultiplied ones.
  FillNumbered(source, 128);
  SetPixel(source, 2, 2, {90, 60, 30, 255});
  for (bool premultiplied : {false, true}) {
    TBitmap direct, viaCanvas;
    for (TBitmap* b : {&direct, &viaCanvas}) {
      // The straight blend leaves a 24-bit target, so both bitmaps start in that format and can be
      // compared byte for byte.
      b->SetPixelFormat(premultiplied ? pf32bit : pf24bit);
      b->SetSize(5, 4);
      Fill(*b, premultiplied ? std::vector<int>{50, 60, 70, 255} : std::vector<int>{50, 60, 70});
    }
    // The rectangle reaches past the 5 x 4 target, and from (1, 1) the 3 x 3 source has just 2 x 2
    // pixels left, so columns 2 and 3 of rows 1 and 2 are drawn.
    const TRect rect{2, 1, 6, 5};
    const TPoint point{1, 1};
    if (premultiplied) {
      AlphaBlendBitmapClipped(&direct, rect, &source, point, 200);
      AlphaBlendBitmapToCanvas(viaCanvas.Canvas(), rect, &source, point, 200);
    } else {
      BlendBitmapClipped(&direct, rect, &source, point, 200);
      BlendBitmapToCanvas(viaCanvas.Canvas(), rect, &source, point, 200);
    }
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(Pixel(direct, x, y), Pixel(viaCanvas, x, y)) << x << ", " << y << " premultiplied " << premultiplied;
    const std::vector<int> outside = Pixel(direct, 1, 1);
    // Only the colours are compared, because one kind of target has an alpha byte and the other
    // has none.
    EXPECT_EQ((std::vector<int>{50, 60, 70}), std::vector<int>(outside.begin(), outside.begin() + 3));
    // Target (3, 2) takes the opaque source pixel (2, 2), about 90 x 200 / 255 + 50 x 55 / 255 =
    // 81. This rules out two routes that agree because neither drew.
    EXPECT_NE(Pixel(direct, 3, 2)[0], 50);
  }
}

}  // namespace
