/*
 * Checks a filter that gives a pixel the largest product of a neighbour's level and its kernel
 * weight, divided by a fixed divisor. Apply computes one pixel and serves as the reference;
 * ApplyToAll computes the whole grid and must match it. Hand-worked grids pin down the reference
 * first, and random grids then compare the two.
 */
#include "gui/Painter/filter/NeighborWeightedFilter.h"

#include <gtest/gtest.h>

#include <random>

#include "gui/Painter/filter/OuterGlowFilterFactory.h"
#include "support/AssertThrower.h"

namespace {

// Fills row by row. The list must hold at least rows x cols values, because the iterator is not
// checked against its end.
gs::IntGrid Grid(int rows, int cols, std::initializer_list<int> values) {
  gs::IntGrid grid(rows, cols);
  auto it = values.begin();
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) grid[i][j] = *it++;
  return grid;
}

gs::IntGrid PixelByPixel(const gs::Filter& filter, const gs::IntGrid& source) {
  gs::IntGrid result(source.Rows(), source.Cols());
  for (int i = 0; i < source.Rows(); ++i)
    for (int j = 0; j < source.Cols(); ++j)
      result[i][j] = filter.Apply(source, 0, 0, source.Rows(), source.Cols(), i, j);
  return result;
}

TEST(NeighborWeightedFilter, GlowStrengthAroundOneGlyphPixel) {
  const gs::NeighborWeightedFilter filter(gs::OuterGlowKernel(1, 0.0f, 1.0f), 1, 1, 256);
  const gs::IntGrid glyph = Grid(4, 4,
                                 {0, 0, 0, 0,    //
                                  0, 255, 0, 0,  //
                                  0, 0, 0, 0,    //
                                  0, 0, 0, 0});
  const gs::IntGrid expected = Grid(4, 4,
                                    {154, 198, 154, 0,  //
                                     198, 255, 198, 0,  //
                                     154, 198, 154, 0,  //
                                     0, 0, 0, 0});
  EXPECT_EQ(expected, PixelByPixel(filter, glyph));  // 255 x 199 / 256 = 198, 255 x 155 / 256 = 154
  EXPECT_EQ(expected, filter.ApplyToAll(glyph, 4, 4));
}

// The weights 5, 1, 7 belong to the left neighbour, the pixel itself and the right neighbour.
// Reading the 9 on the left would give 9 x 5 / 2 = 22 for the first pixel. For the last pixel a
// sum instead of a maximum would give 13 / 2 = 6.
TEST(NeighborWeightedFilter, ReadsThroughOffsetsAndSkipsNeighboursOutsideTheImage) {
  const gs::NeighborWeightedFilter filter(Grid(1, 3, {5, 1, 7}), 0, 1, 2);
  const gs::IntGrid source = Grid(2, 4,
                                  {9, 9, 9, 9,  //
                                   9, 1, 2, 3});
  // The image is the 1 x 3 block at offset (1, 1): {1, 2, 3}.
  EXPECT_EQ(7, filter.Apply(source, 1, 1, 1, 3, 0, 0));  // max(1 x 1, 2 x 7) / 2; the 9 to the left is outside
  EXPECT_EQ(5, filter.Apply(source, 1, 1, 1, 3, 0, 2));  // max(2 x 5, 3 x 1) / 2
}

TEST(NeighborWeightedFilter, RowWiseResultEqualsPixelByPixelResult) {
  std::mt19937 random(11);
  // Asymmetric and symmetric kernels, weights at the limits, a divisor and levels outside the row-wise
  // range (computed pixel by pixel then), and an all-zero kernel.
  // Every third source is levels 0 and 255 alone, as text drawn without smoothing gives.
  auto randomGrid = [&](int rows, int cols, int low, int high) {
    gs::IntGrid grid(rows, cols);
    std::uniform_int_distribution<int> value(low, high);
    // Drawn once per grid, and kernels come from the same lambda, so a kernel can also consist of
    // 0 and its highest weight alone.
    const bool binary = random() % 3 == 0;
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) grid[i][j] = random() % 3 == 0 ? 0 : binary ? high : value(random);
    return grid;
  };
  struct Case {
    int rowRadius, colRadius, divisor, levelHigh, weightHigh;
  } cases[] = {{2, 3, 256, 255, 256}, {0, 0, 256, 255, 256}, {4, 1, 256, 255, 256},
               {2, 2, 100, 255, 256}, {1, 1, 256, 300, 256}, {1, 2, 256, 255, 0}};
  for (const Case& c : cases) {
    // A kernel spans its radius on both sides plus the centre, hence 2 x radius + 1 rows and
    // columns.
    const gs::NeighborWeightedFilter filter(randomGrid(2 * c.rowRadius + 1, 2 * c.colRadius + 1, 0, c.weightHigh),
                                            c.rowRadius, c.colRadius, c.divisor);
    for (int n = 0; n < 20; ++n) {
      // Sources run from 1 to 9 rows and 1 to 17 columns. Many are smaller than the kernel, so
      // that neighbours are cut off on both sides at once.
      const gs::IntGrid source = randomGrid(1 + n % 9, 1 + n * 3 % 17, 0, c.levelHigh);
      EXPECT_EQ(PixelByPixel(filter, source), filter.ApplyToAll(source, source.Rows(), source.Cols()))
          << c.rowRadius << " x " << c.colRadius << " / " << c.divisor;
    }
  }
}

TEST(NeighborWeightedFilter, AKernelOfTheWrongShapeIsAProgrammingError) {
  // Three rows fit a row radius of 1, but a column radius of 2 needs five columns.
  EXPECT_ORVO_ASSERT(gs::NeighborWeightedFilter(gs::IntGrid(3, 3), 1, 2, 256),
                     "this->weights.Rows() == 2 * rowRadius + 1");
}

}  // namespace
