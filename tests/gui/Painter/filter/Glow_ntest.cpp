/*
 * Checks the stages of the glow pass one by one: colours to grey levels, grey levels to strengths
 * through a cached kernel, and strengths to a coloured layer. The first two stages exist in a
 * literal and a fast form, which must give equal numbers. The small images are chosen so that the
 * expected values can be worked out by hand. Channels are given as blue, green, red and, where
 * present, alpha.
 */
#include "gui/Painter/filter/Glow.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/graphics/pixels/TestImage.h"

using orvotest::TestImage;

namespace {

TEST(GreyLevels, FastFormEqualsTheFormulaForEveryColour) {
  // One image holds every blue and green pair for a single red value, so 256 rounds cover all
  // 16,777,216 colours without one huge image.
  TestImage image(256, 256, 4);
  for (int red = 0; red < 256; ++red) {
    for (int green = 0; green < 256; ++green)
      for (int blue = 0; blue < 256; ++blue) image.Set(blue, green, {blue, green, red, 0});
    const gs::PixelRect all{0, 0, 256, 256};
    ASSERT_EQ(gs::GreyLevels(image.View(), all, gs::GlowForm::Literal),
              gs::GreyLevels(image.View(), all, gs::GlowForm::Fast))
        << "red " << red;
  }
}

TEST(GreyLevels, WeighsTheChannelsAndCountsOutsidePixelsAsZero) {
  TestImage image(2, 1, 3);
  image.Set(0, 0, {0, 0, 255});  // red alone: 76.245 + 0.5
  image.Set(1, 0, {255, 255, 255});
  for (gs::GlowForm form : {gs::GlowForm::Literal, gs::GlowForm::Fast}) {
    // The rectangle is 4 x 2 over a 2 x 1 image. Grid column 0 stands for x = -1, so the two
    // pixels land in columns 1 and 2, and row 1 lies wholly below the image.
    const gs::IntGrid grey = gs::GreyLevels(image.View(), gs::PixelRect{-1, 0, 3, 2}, form);
    ASSERT_EQ(2, grey.Rows());
    ASSERT_EQ(4, grey.Cols());
    EXPECT_EQ((std::vector<int>{0, 76, 255, 0}), std::vector<int>(grey[0], grey[0] + 4));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), std::vector<int>(grey[1], grey[1] + 4));
  }
}

TEST(GlowStrengths, GiveTheFactoryTheSettingsAndFilterTheGreyLevels) {
  TestImage mask(5, 3, 4);
  // The alpha is 0, yet the pixel counts as fully lit: the mask is read from its colours.
  mask.Set(2, 1, {255, 255, 255, 0});
  for (gs::GlowForm form : {gs::GlowForm::Literal, gs::GlowForm::Fast}) {
    gs::OuterGlowFilterFactory factory;
    const gs::IntGrid strengths = gs::GlowStrengths(mask.View(), gs::PixelRect{0, 0, 5, 3}, factory, 1, 0, 255, form);
    EXPECT_EQ((std::vector<int>{0, 198, 255, 198, 0}), std::vector<int>(strengths[1], strengths[1] + 5));
    EXPECT_EQ((std::vector<int>{0, 154, 198, 154, 0}), std::vector<int>(strengths[0], strengths[0] + 5));
    EXPECT_EQ(0.0f, factory.Spread());
    EXPECT_EQ(1.0f, factory.Opacity());
    const gs::Filter* kept = factory.CachedFilter();
    gs::GlowStrengths(mask.View(), gs::PixelRect{0, 0, 5, 3}, factory, 1, 0, 255, form);
    EXPECT_EQ(kept, factory.CachedFilter());  // the same settings reuse the kernel

    // Opacity 0 makes every weight 0, so even the lit pixel itself gets no strength.
    const gs::IntGrid none = gs::GlowStrengths(mask.View(), gs::PixelRect{0, 0, 5, 3}, factory, 2, 0, 0, form);
    for (int i = 0; i < 3; ++i) EXPECT_EQ((std::vector<int>(5, 0)), std::vector<int>(none[i], none[i] + 5));
    EXPECT_EQ(0.0f, factory.Opacity());
  }
}

TEST(WriteGlow, ColoursTheLayerWithStrengthAsAlpha) {
  gs::IntGrid strengths(1, 3);
  strengths[0][0] = 0;
  strengths[0][1] = 198;
  strengths[0][2] = 300;  // lowered to 255
  TestImage straight(3, 1, 4);
  // Straight alpha keeps the full colour even at strength 0; only the alpha byte tells the pixels
  // apart.
  gs::WriteGlow(straight.View(), gs::PixelRect{0, 0, 3, 1}, strengths, false, 191, 255, 255);
  EXPECT_EQ((std::vector<int>{191, 255, 255, 0}), straight.Get(0, 0));
  EXPECT_EQ((std::vector<int>{191, 255, 255, 198}), straight.Get(1, 0));
  EXPECT_EQ((std::vector<int>{191, 255, 255, 255}), straight.Get(2, 0));
  TestImage premultiplied(3, 1, 4);
  gs::WriteGlow(premultiplied.View(), gs::PixelRect{0, 0, 3, 1}, strengths, true, 191, 255, 255);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), premultiplied.Get(0, 0));
  EXPECT_EQ((std::vector<int>{148, 198, 198, 198}), premultiplied.Get(1, 0));  // 191 x 198 / 255 = 148.3
  EXPECT_EQ((std::vector<int>{191, 255, 255, 255}), premultiplied.Get(2, 0));
}

TEST(WriteGlow, PremultipliesWithHalfUpRoundingForEveryChannelAndStrength) {
  TestImage layer(256, 1, 4);
  gs::IntGrid strengths(1, 256);
  for (int v = 0; v < 256; ++v) strengths[0][v] = v;
  for (int c = 0; c < 256; ++c) {
    gs::WriteGlow(layer.View(), gs::PixelRect{0, 0, 256, 1}, strengths, true, static_cast<uint8_t>(c), 0, 0);
    // For c = 1, strength 127 gives 0.498 + 0.5, cut to 0, and strength 128 gives 0.502 + 0.5, cut
    // to 1. An exact half cannot occur because 255 is odd.
    for (int v = 0; v < 256; ++v)
      ASSERT_EQ(static_cast<int>(c * v / 255.0 + 0.5), layer.Get(v, 0)[0]) << c << " x " << v;
  }
}

}  // namespace
