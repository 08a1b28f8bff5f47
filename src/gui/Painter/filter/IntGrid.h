#pragma once
// A grid of ints indexed by row and then column (grid[row][col]), as the glow works on: grey levels,
// glow strengths and kernel weights. The rows lie one after another in one owned block.

#include <cstddef>
#include <vector>

namespace gs {

class IntGrid {
public:
  IntGrid() = default;
  // rows x cols zeros; a negative count is taken as 0.
  IntGrid(int rows, int cols)
      : m_rows(rows > 0 && cols > 0 ? rows : 0),
        m_cols(rows > 0 && cols > 0 ? cols : 0),
        m_cells(static_cast<size_t>(m_rows) * static_cast<size_t>(m_cols)) {}

  int Rows() const { return m_rows; }
  int Cols() const { return m_cols; }
  int* operator[](int row) { return m_cells.data() + static_cast<size_t>(row) * static_cast<size_t>(m_cols); }
  const int* operator[](int row) const {
    return m_cells.data() + static_cast<size_t>(row) * static_cast<size_t>(m_cols);
  }

  friend bool operator==(const IntGrid& a, const IntGrid& b) {
    return a.m_rows == b.m_rows && a.m_cols == b.m_cols && a.m_cells == b.m_cells;
  }
  friend bool operator!=(const IntGrid& a, const IntGrid& b) { return !(a == b); }

private:
  int m_rows = 0;
  int m_cols = 0;
  std::vector<int> m_cells;
};

}  // namespace gs
