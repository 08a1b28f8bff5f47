/*
 * Calls Apply once per cell with zero offsets; a non-positive height or width gives an empty grid
 * and no calls.
 */
#include "gui/Painter/filter/Filter.h"

namespace gs {

IntGrid Filter::ApplyToAll(const IntGrid& source, int height, int width) const {
  IntGrid result(height, width);
  for (int i = 0; i < result.Rows(); ++i) {
    for (int j = 0; j < result.Cols(); ++j) result[i][j] = Apply(source, 0, 0, height, width, i, j);
  }
  return result;
}

}  // namespace gs
