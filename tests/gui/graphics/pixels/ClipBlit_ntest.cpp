/*
 * Checks how a copy is clipped to its target and source, using plain numbers and no images. A
 * single table drives the test: each row goes through gs::ClipBlitRect, which returns the cut
 * rectangle and moves the caller's source point along with the left and top edges. Among the rows
 * are shifted origins and values at the ends of the int range.
 */
#include "gui/graphics/pixels/ClipBlit.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using gs::PixelPoint;
using gs::PixelRect;

TEST(ClipBlitRect, CutsTheCopyToTargetAndSource) {
  struct Case {
    const char* what;
    PixelRect rect;
    PixelPoint point;
    int targetWidth, targetHeight, sourceWidth, sourceHeight;
    // An origin is added to a logical coordinate to get the memory one, so with source origin 5 a
    // point at -3 is column 2 and needs no cut.
    PixelPoint targetOrigin, sourceOrigin;
    // Where nothing is left to copy, right may equal left or lie before it, as in 200 to 100, so a
    // width taken from the result can be zero or negative.
    PixelRect expectedRect;
    PixelPoint expectedPoint;
  } cases[] = {
      {"left edge before the target", {-10, 0, 20, 5}, {0, 0}, 100, 100, 100, 100, {}, {}, {0, 0, 20, 5}, {10, 0}},
      {"point before the source", {0, 0, 20, 5}, {-5, 0}, 100, 100, 100, 100, {}, {}, {5, 0, 20, 5}, {0, 0}},
      {"top edges the same way", {0, -3, 20, 5}, {0, -4}, 100, 100, 100, 100, {}, {}, {0, 1, 20, 5}, {0, 0}},
      {"narrow source", {0, 0, 50, 5}, {3, 0}, 100, 100, 20, 100, {}, {}, {0, 0, 17, 5}, {3, 0}},
      {"short source", {0, 0, 50, 5}, {0, 1}, 100, 100, 100, 3, {}, {}, {0, 0, 50, 2}, {0, 1}},
      {"target edge", {90, 95, 120, 130}, {0, 0}, 100, 100, 100, 100, {}, {}, {90, 95, 100, 100}, {0, 0}},
      {"wholly outside comes back inverted",
       {200, 0, 250, 5},
       {0, 0},
       100,
       100,
       100,
       100,
       {},
       {},
       {200, 0, 100, 5},
       {0, 0}},
      {"point beyond the source", {0, 0, 10, 10}, {30, 0}, 100, 100, 20, 20, {}, {}, {0, 0, 0, 10}, {30, 0}},
      // The target canvas draws at (10, 5) for logical (0, 0): its memory edge is logical (-10, -5).
      {"target origin", {-20, -5, 10, 5}, {0, 0}, 15, 100, 100, 100, {10, 5}, {}, {-10, -5, 5, 5}, {10, 0}},
      {"source origin", {0, 0, 10, 10}, {-3, 0}, 100, 100, 100, 100, {}, {5, 0}, {0, 0, 10, 10}, {-3, 0}},
      {"extreme values stay in range",
       {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
       {INT_MAX, INT_MAX},
       100,
       100,
       100,
       100,
       {},
       {},
       {0, 0, 0, 0},
       {INT_MAX, INT_MAX}},
      {"extreme origins come back inverted",
       {0, 0, 10, 10},
       {0, 0},
       100,
       100,
       100,
       100,
       {INT_MAX, INT_MAX},
       {INT_MIN, INT_MIN},
       {INT_MAX, INT_MAX, 100 - INT_MAX, 100 - INT_MAX},
       {INT_MAX, INT_MAX}},
  };
  for (const Case& c : cases) {
    // A copy, because the call writes the moved point back into its argument: cutting a left edge
    // from -10 to 0 takes the point from 0 to 10.
    PixelPoint point = c.point;
    const PixelRect result = gs::ClipBlitRect(c.rect, point, c.targetWidth, c.targetHeight, c.sourceWidth,
                                              c.sourceHeight, c.targetOrigin, c.sourceOrigin);
    EXPECT_EQ(c.expectedRect, result) << c.what << ": " << result.left << ", " << result.top << ", " << result.right
                                      << ", " << result.bottom;
    EXPECT_EQ(c.expectedPoint, point) << c.what << ": " << point.x << ", " << point.y;
  }
}

}  // namespace
