#include "gui/graphics/pixels/PixelResample.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/graphics/pixels/TestImage.h"

namespace {

using orvotest::TestImage;

TEST(PixelResample, AFlatImageStaysFlatAtEverySize) {
  struct Case {
    int fromW, fromH, toW, toH;
  } cases[] = {{4, 4, 5, 5}, {4, 4, 6, 6}, {4, 4, 8, 8}, {8, 8, 5, 5}, {10, 3, 7, 9}, {1, 1, 3, 2}, {5, 5, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fromW) + "x" + std::to_string(c.fromH) + " to " + std::to_string(c.toW) + "x" +
                 std::to_string(c.toH));
    TestImage from(c.fromW, c.fromH, 4), to(c.toW, c.toH, 4, true);
    from.Fill({40, 80, 120, 200});
    gs::ResamplePixels(from.View(), to.View());
    for (int y = 0; y < c.toH; ++y)
      for (int x = 0; x < c.toW; ++x) ASSERT_EQ((std::vector<int>{40, 80, 120, 200}), to.Get(x, y)) << x << "," << y;
  }
}

TEST(PixelResample, EqualSizesCopyThePixels) {
  TestImage from(3, 2, 4), to(3, 2, 4, true);
  for (int i = 0; i < 6; ++i) from.Set(i % 3, i / 3, {i, 2 * i, 3 * i, 255});
  gs::ResamplePixels(from.View(), to.View());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(from.Get(i % 3, i / 3), to.Get(i % 3, i / 3));
}

// A hard edge between opaque white and transparent: enlarged it is a ramp without overshoot, and
// reduced by half each target pixel averages what it covers; colour never exceeds alpha.
TEST(PixelResample, EdgesBlendSmoothlyAndStayPremultiplied) {
  TestImage from(8, 1, 4);
  for (int x = 0; x < 8; ++x)
    from.Set(x, 0, x < 4 ? std::initializer_list<int>{255, 255, 255, 255} : std::initializer_list<int>{0, 0, 0, 0});

  TestImage grown(16, 1, 4);
  gs::ResamplePixels(from.View(), grown.View());
  int previous = 256;
  for (int x = 0; x < 16; ++x) {
    const std::vector<int> p = grown.Get(x, 0);
    EXPECT_LE(p[3], previous) << "falls monotonically at " << x;
    for (int c = 0; c < 3; ++c) EXPECT_LE(p[c], p[3]) << x;
    previous = p[3];
  }
  EXPECT_EQ(255, grown.Get(0, 0)[3]);
  EXPECT_EQ(0, grown.Get(15, 0)[3]);
  EXPECT_GT(grown.Get(7, 0)[3], 128);  // the edge lies between target pixels 7 and 8
  EXPECT_LT(grown.Get(8, 0)[3], 128);

  TestImage halved(4, 1, 4);
  gs::ResamplePixels(from.View(), halved.View());
  EXPECT_EQ((std::vector<int>{255, 255, 255, 255}), halved.Get(0, 0));
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), halved.Get(3, 0));
  // The two pixels beside the edge take part of both sides: neither of the plain values.
  EXPECT_GT(halved.Get(1, 0)[3], 128);
  EXPECT_LT(halved.Get(1, 0)[3], 255);
  EXPECT_LT(halved.Get(2, 0)[3], 128);
  EXPECT_GT(halved.Get(2, 0)[3], 0);
}

// Shrinking a one-pixel-on, one-pixel-off pattern to half gives its mean, not every other pixel.
TEST(PixelResample, ReducingAveragesInsteadOfSkipping) {
  TestImage from(16, 16, 4), to(8, 8, 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      from.Set(x, y,
               x % 2 == 0 ? std::initializer_list<int>{200, 200, 200, 255} : std::initializer_list<int>{0, 0, 0, 255});
  gs::ResamplePixels(from.View(), to.View());
  for (int x = 1; x < 7; ++x) EXPECT_NEAR(100, to.Get(x, 4)[0], 2) << x;
}

TEST(PixelResample, EmptyViewsChangeNothing) {
  TestImage from(0, 0, 4), to(2, 2, 4);
  to.Fill({1, 2, 3, 4});
  gs::ResamplePixels(from.View(), to.View());
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), to.Get(1, 1));
}

}  // namespace
