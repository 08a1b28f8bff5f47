/*
 * Shifts both rectangles into memory coordinates, clips each axis on its own through one helper,
 * then takes the origins off again. The left and top cuts come before the size limits because they
 * move the source position, which decides how much is left to copy.
 */
#include "gui/graphics/pixels/ClipBlit.h"

#include <algorithm>
#include <cstdint>

namespace gs {

namespace {

int Saturate(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// One axis: [first, last) on the target from source position p, cut as ClipBlitRect describes.
void ClipAxis(int64_t& first, int64_t& last, int64_t& p, int64_t targetSize, int64_t sourceSize) {
  if (first < 0) {
    p -= first;
    first = 0;
  }
  // With first -3 and p -5, the cut above leaves p at -2 and first at 0; this one then moves first
  // to 2 and p to 0.
  if (p < 0) {
    first -= p;
    p = 0;
  }
  // A position past the source's end counts as nothing available, not as a negative length.
  const int64_t available = std::max<int64_t>(sourceSize - p, 0);
  last = std::min(last, targetSize);
  if (last - first > available) last = first + available;
}

}  // namespace

PixelRect ClipBlitRect(const PixelRect& rect, PixelPoint& point, int targetWidth, int targetHeight, int sourceWidth,
                       int sourceHeight, PixelPoint targetOrigin, PixelPoint sourceOrigin) {
  int64_t left = static_cast<int64_t>(rect.left) + targetOrigin.x;
  int64_t right = static_cast<int64_t>(rect.right) + targetOrigin.x;
  int64_t top = static_cast<int64_t>(rect.top) + targetOrigin.y;
  int64_t bottom = static_cast<int64_t>(rect.bottom) + targetOrigin.y;
  int64_t x = static_cast<int64_t>(point.x) + sourceOrigin.x;
  int64_t y = static_cast<int64_t>(point.y) + sourceOrigin.y;
  ClipAxis(left, right, x, targetWidth, sourceWidth);
  ClipAxis(top, bottom, y, targetHeight, sourceHeight);
  point = PixelPoint{Saturate(x - sourceOrigin.x), Saturate(y - sourceOrigin.y)};
  return PixelRect{Saturate(left - targetOrigin.x), Saturate(top - targetOrigin.y), Saturate(right - targetOrigin.x),
                   Saturate(bottom - targetOrigin.y)};
}

}  // namespace gs
