/*
 * Runs per-pixel loops whose ranges are cut beforehand, so the inner loops need no bounds checks.
 * Blending and masking turn the rectangle into counts, let InsideBoth narrow them to what both
 * views hold, and address each view by an offset from the rectangle's top-left corner.
 * Premultiplying has a single view and covers all of it in place.
 */
#include "gui/graphics/pixels/PixelBlend.h"

#include <algorithm>
#include <cstdint>

namespace gs {

namespace {

// The part [first, last) of 0 <= n < count for which offsetA + n and offsetB + n both fall inside
// [0, limitA) and [0, limitB). Wide arithmetic: the offsets may be anything an int holds.
struct Span {
  int first;
  int last;
};

// Each offset below zero raises first, and each limit lowers last. With count 10, offsets -2 and 1
// and limits 5 and 4, first becomes 2 and last min(10, 7, 3) = 3, so only n = 2 remains.
Span InsideBoth(int count, int offsetA, int limitA, int offsetB, int limitB) {
  int64_t first = 0;
  int64_t last = count;
  first = std::max<int64_t>(first, -static_cast<int64_t>(offsetA));
  first = std::max<int64_t>(first, -static_cast<int64_t>(offsetB));
  last = std::min<int64_t>(last, static_cast<int64_t>(limitA) - offsetA);
  last = std::min<int64_t>(last, static_cast<int64_t>(limitB) - offsetB);
  if (last < first) last = first;
  return Span{static_cast<int>(first), static_cast<int>(last)};
}

// The distance between two ints can exceed an int, so it is taken in 64 bits and capped; an
// inverted rectangle counts as empty.
int SpanCount(int64_t from, int64_t to) {
  const int64_t count = to - from;
  if (count <= 0) return 0;
  return static_cast<int>(std::min<int64_t>(count, INT32_MAX));
}

}  // namespace

void BlendPixels(const PixelView& target, const PixelRect& rect, const PixelView& source, PixelPoint point,
                 uint8_t opacity) {
  constexpr long double kInv255 = 1.0L / 255.0L;
  const int width = SpanCount(rect.left, rect.right);
  const int height = SpanCount(rect.top, rect.bottom);
  const Span cols = InsideBoth(width, rect.left, target.width, point.x, source.width);
  const Span rows = InsideBoth(height, rect.top, target.height, point.y, source.height);
  if (cols.first >= cols.last || rows.first >= rows.last) return;

  // f and g depend only on the source alpha: one pair per alpha value, computed as the formula says.
  const double k = static_cast<double>(opacity * kInv255);
  // A byte indexes these tables, so 256 entries cover every alpha. Entry 0 holds f = 0 and g = 1,
  // which leaves the target colour as it was.
  long double f[256];
  long double g[256];
  for (int alpha = 0; alpha < 256; ++alpha) {
    const double fd = static_cast<double>(k * (alpha * kInv255));
    const double gd = 1.0 - fd;
    f[alpha] = fd;
    g[alpha] = gd;
  }

  for (int i = rows.first; i < rows.last; ++i) {
    const uint8_t* s = source.Pixel(point.x + cols.first, point.y + i);
    uint8_t* t = target.Pixel(rect.left + cols.first, rect.top + i);
    for (int j = cols.first; j < cols.last; ++j, s += source.bytesPerPixel, t += target.bytesPerPixel) {
      const uint8_t alpha = s[3];
      // With opacity 255 and alpha 51, f is about 0.2: a source byte of 201 over a target byte of
      // 102 gives about 121.8, stored as 121.
      for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>(static_cast<int>(s[c] * f[alpha] + t[c] * g[alpha]));
    }
  }
}

void PremultiplyPixels(const PixelView& view) {
  if (view.bytesPerPixel != 4) return;
  for (int y = 0; y < view.height; ++y) {
    uint8_t* p = view.Row(y);
    for (int x = 0; x < view.width; ++x, p += 4) {
      const unsigned alpha = p[3];
      // Running this twice scales twice: 200 at alpha 128 becomes 100, and a second pass would
      // make it 50.
      p[0] = static_cast<uint8_t>(p[0] * alpha / 255);
      p[1] = static_cast<uint8_t>(p[1] * alpha / 255);
      p[2] = static_cast<uint8_t>(p[2] * alpha / 255);
    }
  }
}

void ApplyMaskAlpha(const PixelView& layer, const PixelRect& rect, const PixelView& mask) {
  if (layer.bytesPerPixel != 4) return;
  const int width = SpanCount(rect.left, rect.right);
  const int height = SpanCount(rect.top, rect.bottom);
  // The mask's offset is 0 because its first column belongs to rect.left. With rect.left at -4,
  // cols.first is 4, so mask column 4 lands on layer column 0.
  const Span cols = InsideBoth(width, rect.left, layer.width, 0, mask.width);
  const Span rows = InsideBoth(height, rect.top, layer.height, 0, mask.height);
  if (cols.first >= cols.last) return;
  for (int i = rows.first; i < rows.last; ++i) {
    const uint8_t* m = mask.Pixel(cols.first, i);
    uint8_t* p = layer.Pixel(rect.left + cols.first, rect.top + i);
    for (int j = cols.first; j < cols.last; ++j, m += mask.bytesPerPixel, p += 4) {
      // The layer's earlier alpha takes no part: it is overwritten, and the colours are scaled by
      // the mask value alone.
      const unsigned a = m[0];
      p[3] = static_cast<uint8_t>(a);
      p[0] = static_cast<uint8_t>(p[0] * a / 255);
      p[1] = static_cast<uint8_t>(p[1] * a / 255);
      p[2] = static_cast<uint8_t>(p[2] * a / 255);
    }
  }
}

}  // namespace gs
