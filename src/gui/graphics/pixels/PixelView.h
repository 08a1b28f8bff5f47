#pragma once
// A view of a bitmap's pixels for the pixel arithmetic, which knows nothing of Windows: rows of blue,
// green, red (and alpha) bytes, 3 or 4 bytes a pixel, `stride` bytes apart (negative for bottom-up rows).

#include <cstddef>
#include <cstdint>

namespace gs {

struct PixelView {
  uint8_t* row0 = nullptr;  // the top row
  ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 4;

  uint8_t* Row(int y) const { return row0 + static_cast<ptrdiff_t>(y) * stride; }
  uint8_t* Pixel(int x, int y) const { return Row(y) + static_cast<ptrdiff_t>(x) * bytesPerPixel; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Right and Bottom exclusive, as a GDI rectangle.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

struct PixelPoint {
  int x = 0;
  int y = 0;
};

inline bool operator==(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator==(const PixelPoint& a, const PixelPoint& b) { return a.x == b.x && a.y == b.y; }

}  // namespace gs
