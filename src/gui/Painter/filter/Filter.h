#pragma once
// A filter computes one value of an image from the image around it; a factory hands out filters.

#include "gui/Painter/filter/IntGrid.h"

namespace gs {

class Filter {
public:
  virtual ~Filter() = default;

  // The value at (row, col) of a height x width image whose pixel (r, c) is
  // source[r + rowOffset][c + colOffset].
  virtual int Apply(const IntGrid& source, int rowOffset, int colOffset, int height, int width, int row,
                    int col) const = 0;

  // Apply(source, 0, 0, height, width, i, j) for every pixel of the image, as a height x width grid.
  // A filter may compute it faster than pixel by pixel, but always with the same values.
  virtual IntGrid ApplyToAll(const IntGrid& source, int height, int width) const;
};

class FilterFactory {
public:
  virtual ~FilterFactory() = default;
  // A filter of the given row and column radius, to be given back through ReleaseFilter.
  virtual Filter* GetFilter(int rowRadius, int colRadius) = 0;
  virtual void ReleaseFilter(Filter* filter) = 0;
};

}  // namespace gs
