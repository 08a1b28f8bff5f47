#pragma once
// A weighted neighbourhood maximum (a grey-level dilation): each pixel takes the strongest neighbour
// value times the neighbour's weight, divided by the divisor.

#include <cstdint>

#include "gui/Painter/filter/Filter.h"
#include "gui/Painter/filter/IntGrid.h"

namespace gs {

class NeighborWeightedFilter : public Filter {
public:
  // weights has 2 x rowRadius + 1 rows and 2 x colRadius + 1 columns; a grid of another shape, a negative
  // radius or a zero divisor is a programming error.
  NeighborWeightedFilter(IntGrid weights, int rowRadius, int colRadius, int divisor);

  // m = 0; for each di from -rowRadius to rowRadius and dj from -colRadius to colRadius whose neighbour
  // (row + di, col + dj) lies inside the image: m = max(m, source[row + di + rowOffset][col + dj +
  // colOffset] x weights[di + rowRadius][dj + colRadius]). Returns m / divisor (integer division).
  int Apply(const IntGrid& source, int rowOffset, int colOffset, int height, int width, int row,
            int col) const override;

  // The same values as Apply at every pixel. Levels 0 to 255 with weights 0 to 256 and divisor 256 (what
  // the glow uses) go through ApplyToLevels; any other input is computed pixel by pixel.
  IntGrid ApplyToAll(const IntGrid& source, int height, int width) const override;

  // The values of ApplyToAll for a height x width image of levels 0 to 255 (rows one after another), into
  // strengths of the same shape, computed row by row: each distinct kernel row is applied once per source
  // row with the division done per weight (floor division keeps the maximum's order), mirrored taps of
  // equal weight share one multiplication, zero weights and all-zero rows and columns are skipped, rows
  // of levels 0 and 255 alone take a mask instead of a multiplication, and the inner loops run over whole
  // byte rows so that the compiler vectorises them. False, with nothing written, when the weights or the
  // divisor are outside that range.
  [[nodiscard]] bool ApplyToLevels(const uint8_t* levels, int height, int width, uint8_t* strengths) const;

  const IntGrid& Weights() const { return weights; }
  int RowRadius() const { return rowRadius; }
  int ColRadius() const { return colRadius; }
  int Divisor() const { return divisor; }

private:
  bool WeightsFitRowWise() const;

  IntGrid weights;
  int divisor;
  int rowRadius;
  int colRadius;
};

}  // namespace gs
