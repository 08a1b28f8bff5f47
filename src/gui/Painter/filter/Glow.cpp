#include "gui/Painter/filter/Glow.h"

#include <algorithm>
#include <cstdint>

namespace gs {

namespace {

int LiteralGrey(int red, int green, int blue) {
  return static_cast<int>(0.299 * red + 0.587 * green + 0.114 * blue + 0.5);
}

// Exact in integers unless the weighted sum lies exactly halfway between two levels, where only the
// floating-point rounding of the literal formula decides.
int FastGrey(int red, int green, int blue) {
  if (red == green && green == blue) return red;  // the weights add up to 1: a grey level is itself
  const int thousandths = 299 * red + 587 * green + 114 * blue;
  if (thousandths % 1000 == 500) return LiteralGrey(red, green, blue);
  return (thousandths + 500) / 1000;
}

struct Extent {
  int width;
  int height;
};

Extent ExtentOf(const PixelRect& rect) {
  const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
  const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
  return Extent{static_cast<int>(std::clamp<int64_t>(width, 0, INT32_MAX)),
                static_cast<int>(std::clamp<int64_t>(height, 0, INT32_MAX))};
}

// The columns j of rect (0 <= j < width) whose pixel left + j lies inside 0 <= x < limit.
void InsideColumns(int left, int width, int limit, int& first, int& last) {
  first = static_cast<int>(std::clamp<int64_t>(-static_cast<int64_t>(left), 0, width));
  last = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(limit) - left, first, width));
}

}  // namespace

IntGrid GreyLevels(const PixelView& view, const PixelRect& rect, GlowForm form) {
  const Extent size = ExtentOf(rect);
  IntGrid grey(size.height, size.width);
  int first = 0;
  int last = 0;
  InsideColumns(rect.left, grey.Cols(), view.width, first, last);
  if (first >= last) return grey;
  for (int i = 0; i < grey.Rows(); ++i) {
    const int64_t y = static_cast<int64_t>(rect.top) + i;
    if (y < 0 || y >= view.height) continue;
    const uint8_t* p = view.Pixel(rect.left + first, static_cast<int>(y));
    int* out = grey[i];
    if (form == GlowForm::Literal) {
      for (int j = first; j < last; ++j, p += view.bytesPerPixel) out[j] = LiteralGrey(p[2], p[1], p[0]);
    } else {
      for (int j = first; j < last; ++j, p += view.bytesPerPixel) out[j] = FastGrey(p[2], p[1], p[0]);
    }
  }
  return grey;
}

IntGrid GlowStrengths(const PixelView& view, const PixelRect& rect, OuterGlowFilterFactory& factory, int radius,
                      uint8_t spread, uint8_t opacity, GlowForm form) {
  const IntGrid grey = GreyLevels(view, rect, form);
  factory.SetSpread(static_cast<float>(spread) / 255.0f);
  factory.SetOpacity(static_cast<float>(opacity) / 255.0f);
  Filter* filter = factory.GetFilter(radius, radius);
  IntGrid strengths;
  if (form == GlowForm::Literal) {
    strengths = IntGrid(grey.Rows(), grey.Cols());
    for (int i = 0; i < grey.Rows(); ++i) {
      for (int j = 0; j < grey.Cols(); ++j) strengths[i][j] = filter->Apply(grey, 0, 0, grey.Rows(), grey.Cols(), i, j);
    }
  } else {
    strengths = filter->ApplyToAll(grey, grey.Rows(), grey.Cols());
  }
  factory.ReleaseFilter(filter);
  return strengths;
}

void WriteGlow(const PixelView& layer, const PixelRect& rect, const IntGrid& strengths, bool premultiplied,
               uint8_t blue, uint8_t green, uint8_t red) {
  if (layer.bytesPerPixel != 4) return;
  const Extent size = ExtentOf(rect);
  const int rows = std::min(size.height, strengths.Rows());
  const int cols = std::min(size.width, strengths.Cols());
  int first = 0;
  int last = 0;
  InsideColumns(rect.left, cols, layer.width, first, last);
  if (first >= last) return;
  for (int i = 0; i < rows; ++i) {
    const int64_t y = static_cast<int64_t>(rect.top) + i;
    if (y < 0 || y >= layer.height) continue;
    uint8_t* p = layer.Pixel(rect.left + first, static_cast<int>(y));
    const int* v = strengths[i];
    for (int j = first; j < last; ++j, p += 4) {
      const int alpha = std::min(v[j], 255);
      p[3] = static_cast<uint8_t>(alpha);
      if (premultiplied) {
        // trunc(c x v / 255 + 0.5) in integers: c x v / 255 is never exactly halfway.
        p[0] = static_cast<uint8_t>((2 * blue * alpha + 255) / 510);
        p[1] = static_cast<uint8_t>((2 * green * alpha + 255) / 510);
        p[2] = static_cast<uint8_t>((2 * red * alpha + 255) / 510);
      } else {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
      }
    }
  }
}

}  // namespace gs
