/*
 * Checks pixel arithmetic on tiny in-memory images: blending a four-byte source over a three-byte
 * target, premultiplying colours by alpha, and turning a mask into alpha. The tests fill a
 * TestImage, pass its view to the function, which writes straight into the image's bytes, and read
 * single pixels back. Channels run blue, green, red, alpha, and fractions are expected to be cut
 * off.
 */
#include "gui/graphics/pixels/PixelBlend.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/graphics/pixels/TestImage.h"

using orvotest::TestImage;

namespace {

TEST(BlendPixels, BlendsStraightAlphaAndTruncates) {
  struct Case {
    const char* what;
    std::vector<int> source;  // blue, green, red, alpha
    std::vector<int> target;  // blue, green, red
    int opacity;
    std::vector<int> expected;
  } cases[] = {
      {"opacity 0 leaves the target", {200, 100, 50, 255}, {1, 2, 3}, 0, {1, 2, 3}},
      {"alpha 0 leaves the target", {200, 100, 50, 0}, {1, 2, 3}, 255, {1, 2, 3}},
      {"alpha 255 at opacity 255 replaces", {200, 100, 50, 255}, {1, 2, 3}, 255, {200, 100, 50}},
      {"alpha 255 at opacity 255 replaces white", {255, 255, 255, 255}, {0, 0, 0}, 255, {255, 255, 255}},
      // 100 x 230/255 + 99 x 25/255 = 99.902: truncated, not rounded.
      {"99.9 becomes 99", {100, 100, 100, 230}, {99, 99, 99}, 255, {99, 99, 99}},
      // f = 128/255 x 128/255 = 0.252: 200f + 100(1 - f) = 125.2, 80(1 - f) = 59.8, 40f = 10.1.
      {"opacity and alpha multiply", {200, 0, 40, 128}, {100, 80, 0}, 128, {125, 59, 10}},
  };
  for (const Case& c : cases) {
    TestImage source(1, 1, 4);
    source.Set(0, 0, {c.source[0], c.source[1], c.source[2], c.source[3]});
    TestImage target(1, 1, 3);
    target.Set(0, 0, {c.target[0], c.target[1], c.target[2]});
    gs::BlendPixels(target.View(), gs::PixelRect{0, 0, 1, 1}, source.View(), gs::PixelPoint{0, 0},
                    static_cast<uint8_t>(c.opacity));
    EXPECT_EQ(c.expected, target.Get(0, 0)) << c.what;
  }
}

TEST(BlendPixels, TakesTheSourceFromThePointAndTheTargetFromTheRectangle) {
  // The source is stored last row first and the target top-down, so rows must be found through
  // each view's stride. Reading the source in memory order would meet an all-zero pixel and leave
  // the target at 7.
  TestImage source(3, 2, 4, /*bottomUp=*/true);
  source.Set(2, 1, {10, 20, 30, 255});
  TestImage target(4, 3, 3);
  target.Fill({7, 7, 7});
  gs::BlendPixels(target.View(), gs::PixelRect{1, 1, 2, 2}, source.View(), gs::PixelPoint{2, 1}, 255);
  EXPECT_EQ((std::vector<int>{10, 20, 30}), target.Get(1, 1));
  EXPECT_EQ((std::vector<int>{7, 7, 7}), target.Get(2, 1));
  EXPECT_EQ((std::vector<int>{7, 7, 7}), target.Get(0, 0));
}

TEST(BlendPixels, LeavesOutWhatLiesOutsideEitherImage) {
  TestImage source(2, 2, 4);
  source.Fill({50, 50, 50, 255});
  // A new image starts as zeros, so a blue of 50 marks a blended pixel in the count below.
  TestImage target(3, 3, 3);
  // The rectangle reaches past the target and the point past the source: only (2, 2) <- (1, 1) is done.
  gs::BlendPixels(target.View(), gs::PixelRect{1, 1, 9, 9}, source.View(), gs::PixelPoint{0, 0}, 255);
  // Cutting the rectangle from -5 to 0 moves the point from -4 to 1, where the 2 x 2 source has a
  // single pixel left, so only (0, 0) is written.
  gs::BlendPixels(target.View(), gs::PixelRect{-5, -5, 3, 3}, source.View(), gs::PixelPoint{-4, -4}, 255);
  int blended = 0;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) blended += target.Get(x, y)[0] == 50;
  EXPECT_EQ(5, blended);  // (1,1), (2,1), (1,2), (2,2) from the first call, (0,0) from the second
}

TEST(PremultiplyPixels, ScalesColoursByAlphaAndLeavesThreeByteImagesAlone) {
  TestImage image(3, 1, 4);
  image.Set(0, 0, {200, 100, 50, 128});
  image.Set(1, 0, {200, 100, 50, 0});
  image.Set(2, 0, {200, 100, 50, 255});
  gs::PremultiplyPixels(image.View());
  EXPECT_EQ((std::vector<int>{100, 50, 25, 128}), image.Get(0, 0));
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), image.Get(1, 0));
  EXPECT_EQ((std::vector<int>{200, 100, 50, 255}), image.Get(2, 0));
  gs::PremultiplyPixels(image.View());  // twice darkens again
  // 25 x 128/255 = 12.5 is cut to 12. Alpha stays 128, so nothing in the pixel tells that it was
  // premultiplied before.
  EXPECT_EQ((std::vector<int>{50, 25, 12, 128}), image.Get(0, 0));

  TestImage rgb(1, 1, 3);
  rgb.Set(0, 0, {200, 100, 50});
  gs::PremultiplyPixels(rgb.View());
  EXPECT_EQ((std::vector<int>{200, 100, 50}), rgb.Get(0, 0));
}

TEST(ApplyMaskAlpha, TakesAlphaFromTheMasksBlueAndPremultiplies) {
  TestImage layer(4, 2, 4);
  layer.Fill({191, 255, 255, 0});  // the font colour, filled
  TestImage mask(3, 1, 4);
  mask.Set(0, 0, {0, 0, 0, 0});
  // Green and red differ from blue to show that blue alone counts: 191 x 128/255 = 95.9 gives 95,
  // and 255 gives 128. The mask's own alpha is 0 throughout and has no effect.
  mask.Set(1, 0, {128, 9, 9, 0});
  mask.Set(2, 0, {255, 255, 255, 0});
  // Mask pixel (0, 0) lands on the rectangle's top left corner, so layer column x takes mask
  // column x - 1.
  gs::ApplyMaskAlpha(layer.View(), gs::PixelRect{1, 1, 4, 2}, mask.View());
  EXPECT_EQ((std::vector<int>{191, 255, 255, 0}), layer.Get(0, 1));  // outside the rectangle
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), layer.Get(1, 1));
  EXPECT_EQ((std::vector<int>{95, 128, 128, 128}), layer.Get(2, 1));
  EXPECT_EQ((std::vector<int>{191, 255, 255, 255}), layer.Get(3, 1));
}

}  // namespace
