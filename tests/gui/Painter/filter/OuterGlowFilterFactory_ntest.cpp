/*
 * Pins down the weights of the glow kernel and the lifetime of the filter that the factory builds
 * from it. The kernel tests compare whole weight tables for small radii and general properties for
 * a larger one. The factory tests follow a single cached filter by its address: asking again with
 * the same radius and settings returns it, while a new radius or a changed setting ends its use.
 */
#include "gui/Painter/filter/OuterGlowFilterFactory.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/AssertThrower.h"

namespace {

// Nested vectors let a kernel be compared with a braced table.
std::vector<std::vector<int>> Rows(const gs::IntGrid& grid) {
  std::vector<std::vector<int>> rows;
  for (int i = 0; i < grid.Rows(); ++i) rows.emplace_back(grid[i], grid[i] + grid.Cols());
  return rows;
}

TEST(OuterGlowKernel, RadiusOneRowsForSpreadAndOpacity) {
  using Kernel = std::vector<std::vector<int>>;
  struct Case {
    int spread, opacity;
    Kernel expected;
  } cases[] = {
      {0, 255, Kernel{{155, 199, 155}, {199, 256, 199}, {155, 199, 155}}},    // falloff from the glyph's edge
      {255, 255, Kernel{{234, 256, 234}, {256, 256, 256}, {234, 256, 234}}},  // full out to the radius
      {0, 128, Kernel{{77, 100, 77}, {100, 128, 100}, {77, 100, 77}}},        // opacity scales every weight
      {0, 0, Kernel{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    // Settings are listed as bytes and scaled to 0..1 for the kernel. Opacity 128 gives a centre
    // weight of 256 x 128 / 255 = 128.5, expected as 128, so the fraction is dropped.
    EXPECT_EQ(c.expected, Rows(gs::OuterGlowKernel(1, c.spread / 255.0f, c.opacity / 255.0f)))
        << "spread " << c.spread << ", opacity " << c.opacity;
  }
}

TEST(OuterGlowKernel, RadiusZeroIsOneWeight) {
  // With no neighbours the spread has nothing to act on; only the opacity changes the weight.
  EXPECT_EQ((std::vector<std::vector<int>>{{256}}), Rows(gs::OuterGlowKernel(0, 0.0f, 1.0f)));
  EXPECT_EQ((std::vector<std::vector<int>>{{128}}), Rows(gs::OuterGlowKernel(0, 0.5f, 128 / 255.0f)));
}

TEST(OuterGlowKernel, WeightsFallWithDistanceAndStaySymmetric) {
  const gs::IntGrid kernel = gs::OuterGlowKernel(6, 0.3f, 1.0f);
  ASSERT_EQ(13, kernel.Rows());
  for (int i = 0; i < 13; ++i) {
    for (int j = 0; j < 13; ++j) {
      EXPECT_EQ(kernel[i][j], kernel[12 - i][j]);
      // Equality across the diagonal, together with the top to bottom mirror above, also implies
      // the left to right mirror.
      EXPECT_EQ(kernel[i][j], kernel[j][i]);
      // The left half of the centre row is enough, since the right half mirrors it.
      if (j < 6) {
        EXPECT_LE(kernel[6][j], kernel[6][j + 1]);
      }
    }
  }
  EXPECT_EQ(256, kernel[6][6]);
  EXPECT_EQ(256, kernel[6][5]);  // within the core radius 1.8
}

TEST(OuterGlowFilterFactory, CachesOneFilterUntilASettingOrTheRadiusChanges) {
  gs::OuterGlowFilterFactory factory;
  EXPECT_EQ(0.0f, factory.Spread());
  EXPECT_EQ(1.0f, factory.Opacity());
  EXPECT_EQ(nullptr, factory.CachedFilter());
  gs::Filter* first = factory.GetFilter(2, 2);
  EXPECT_EQ(first, factory.CachedFilter());
  factory.ReleaseFilter(first);  // the cached filter stays
  EXPECT_EQ(first, factory.GetFilter(2, 2));
  factory.SetSpread(0.0f);
  factory.SetOpacity(1.0f);
  EXPECT_EQ(first, factory.CachedFilter());  // unchanged values keep it

  // A new radius replaces the cached filter, so first is not used from here on.
  gs::Filter* other = factory.GetFilter(3, 3);
  ASSERT_NE(nullptr, factory.CachedFilter());
  EXPECT_EQ(3, factory.CachedFilter()->RowRadius());
  EXPECT_EQ(7, factory.CachedFilter()->Weights().Rows());
  EXPECT_EQ(256, factory.CachedFilter()->Divisor());
  EXPECT_EQ(other, factory.CachedFilter());
  // A changed setting drops the filter at once, not at the next GetFilter. It is fetched again
  // below so that SetSpread has something to drop.
  factory.SetOpacity(0.5f);
  EXPECT_EQ(nullptr, factory.CachedFilter());
  factory.GetFilter(3, 3);
  factory.SetSpread(0.25f);
  EXPECT_EQ(nullptr, factory.CachedFilter());
}

TEST(OuterGlowFilterFactory, ReleaseDeletesOnlyFiltersItNoLongerCaches) {
  gs::OuterGlowFilterFactory factory;
  auto* foreign = new gs::NeighborWeightedFilter(gs::OuterGlowKernel(1, 0, 1), 1, 1, 256);
  // The factory takes ownership here and deletes the filter, so foreign must not be used
  // afterwards. Null is accepted as well.
  factory.ReleaseFilter(foreign);  // the sanitizer's leak check would catch a filter that is not deleted
  factory.ReleaseFilter(nullptr);
}

TEST(OuterGlowFilterFactory, UnequalRadiiAreAProgrammingError) {
  gs::OuterGlowFilterFactory factory;
  EXPECT_ORVO_ASSERT(factory.GetFilter(1, 2), "r == c");
}

}  // namespace
