#include "gui/Painter/filter/Glow.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gui/Painter/filter/NeighborWeightedFilter.h"

namespace gs {

namespace {

int LiteralGrey(int red, int green, int blue) {
  // This exact rounding (levels are never negative) is what the halfway cases below must reproduce.
  // NOLINTNEXTLINE(bugprone-incorrect-roundings)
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

// Calls out(i, j, grey) for every pixel of rect inside the view; the fast form leaves out pixels of level
// 0, so the destination must start at 0.
template <class Out>
void ForEachGrey(const PixelView& view, const PixelRect& rect, const Extent& size, GlowForm form, Out out) {
  int first = 0;
  int last = 0;
  InsideColumns(rect.left, size.width, view.width, first, last);
  if (first >= last) return;
  for (int i = 0; i < size.height; ++i) {
    const int64_t y = static_cast<int64_t>(rect.top) + i;
    if (y < 0 || y >= view.height) continue;
    const uint8_t* p = view.Pixel(rect.left + first, static_cast<int>(y));
    if (form == GlowForm::Literal) {
      for (int j = first; j < last; ++j, p += view.bytesPerPixel) out(i, j, LiteralGrey(p[2], p[1], p[0]));
    } else {
      for (int j = first; j < last; ++j, p += view.bytesPerPixel) {
        if (p[0] == p[1] && p[1] == p[2]) {
          if (p[0] != 0) out(i, j, p[0]);  // the common case of a text mask; its levels start at 0
          continue;
        }
        out(i, j, FastGrey(p[2], p[1], p[0]));
      }
    }
  }
}

void GiveSettings(OuterGlowFilterFactory& factory, uint8_t spread, uint8_t opacity) {
  factory.SetSpread(static_cast<float>(spread) / 255.0f);
  factory.SetOpacity(static_cast<float>(opacity) / 255.0f);
}

// Fast form, in bytes: grey levels and strengths of rect, h x w each. False when the factory's filter is
// not one the row-wise dilation handles.
bool FastStrengthBytes(const PixelView& view, const PixelRect& rect, const Extent& size, Filter* filter,
                       std::vector<uint8_t>& strengths) {
  auto* weighted = dynamic_cast<NeighborWeightedFilter*>(filter);
  if (weighted == nullptr) return false;
  const size_t width = static_cast<size_t>(size.width);
  std::vector<uint8_t> grey(static_cast<size_t>(size.height) * width, 0);
  ForEachGrey(view, rect, size, GlowForm::Fast, [&](int i, int j, int level) {
    grey[static_cast<size_t>(i) * width + static_cast<size_t>(j)] = static_cast<uint8_t>(level);
  });
  strengths.assign(grey.size(), 0);
  return weighted->ApplyToLevels(grey.data(), size.height, size.width, strengths.data());
}

IntGrid LiteralStrengths(const PixelView& view, const PixelRect& rect, Filter* filter, GlowForm form) {
  const IntGrid grey = GreyLevels(view, rect, form);
  IntGrid strengths(grey.Rows(), grey.Cols());
  for (int i = 0; i < grey.Rows(); ++i) {
    for (int j = 0; j < grey.Cols(); ++j) strengths[i][j] = filter->Apply(grey, 0, 0, grey.Rows(), grey.Cols(), i, j);
  }
  return strengths;
}

// The glow layer from strengths given row by row (strengthRow(i) points at row i, cols values).
template <class StrengthRow>
void WriteGlowRows(const PixelView& layer, const PixelRect& rect, int rows, int cols, StrengthRow strengthRow,
                   bool premultiplied, uint8_t blue, uint8_t green, uint8_t red) {
  if (layer.bytesPerPixel != 4) return;
  const Extent size = ExtentOf(rect);
  rows = std::min(size.height, rows);
  cols = std::min(size.width, cols);
  int first = 0;
  int last = 0;
  InsideColumns(rect.left, cols, layer.width, first, last);
  if (first >= last) return;
  // The pixel for each strength, worked out once: premultiplied, trunc(c x v / 255 + 0.5) in integers
  // (c x v / 255 is never exactly halfway).
  uint8_t pixels[256][4];
  for (int v = 0; v < 256; ++v) {
    pixels[v][0] = premultiplied ? static_cast<uint8_t>((2 * blue * v + 255) / 510) : blue;
    pixels[v][1] = premultiplied ? static_cast<uint8_t>((2 * green * v + 255) / 510) : green;
    pixels[v][2] = premultiplied ? static_cast<uint8_t>((2 * red * v + 255) / 510) : red;
    pixels[v][3] = static_cast<uint8_t>(v);
  }
  for (int i = 0; i < rows; ++i) {
    const int64_t y = static_cast<int64_t>(rect.top) + i;
    if (y < 0 || y >= layer.height) continue;
    uint8_t* p = layer.Pixel(rect.left + first, static_cast<int>(y));
    const auto* v = strengthRow(i);
    for (int j = first; j < last; ++j, p += 4) {
      // Lowered to 255; a negative value, which no filter here gives, counts as 0.
      const int strength = std::clamp(static_cast<int>(v[j]), 0, 255);
      std::memcpy(p, pixels[strength], 4);
    }
  }
}

}  // namespace

IntGrid GreyLevels(const PixelView& view, const PixelRect& rect, GlowForm form) {
  const Extent size = ExtentOf(rect);
  IntGrid grey(size.height, size.width);
  ForEachGrey(view, rect, size, form, [&](int i, int j, int level) { grey[i][j] = level; });
  return grey;
}

IntGrid GlowStrengths(const PixelView& view, const PixelRect& rect, OuterGlowFilterFactory& factory, int radius,
                      uint8_t spread, uint8_t opacity, GlowForm form) {
  const Extent size = ExtentOf(rect);
  GiveSettings(factory, spread, opacity);
  Filter* filter = factory.GetFilter(radius, radius);
  IntGrid strengths;
  std::vector<uint8_t> bytes;
  if (form == GlowForm::Fast && FastStrengthBytes(view, rect, size, filter, bytes)) {
    strengths = IntGrid(size.height, size.width);
    for (int i = 0; i < strengths.Rows(); ++i) {
      const uint8_t* row = bytes.data() + static_cast<size_t>(i) * static_cast<size_t>(size.width);
      std::copy(row, row + size.width, strengths[i]);
    }
  } else {
    strengths = LiteralStrengths(view, rect, filter, form);
  }
  factory.ReleaseFilter(filter);
  return strengths;
}

void WriteGlow(const PixelView& layer, const PixelRect& rect, const IntGrid& strengths, bool premultiplied,
               uint8_t blue, uint8_t green, uint8_t red) {
  WriteGlowRows(
      layer, rect, strengths.Rows(), strengths.Cols(), [&](int i) { return strengths[i]; }, premultiplied, blue, green,
      red);
}

void ApplyGlowPixels(const PixelView& layer, const PixelRect& rect, OuterGlowFilterFactory& factory, int radius,
                     uint8_t spread, uint8_t opacity, bool premultiplied, uint8_t blue, uint8_t green, uint8_t red,
                     GlowForm form) {
  const Extent size = ExtentOf(rect);
  if (form == GlowForm::Fast) {
    // Byte grids throughout: no int grid is made, and the strengths go straight into the layer.
    GiveSettings(factory, spread, opacity);
    Filter* filter = factory.GetFilter(radius, radius);
    std::vector<uint8_t> bytes;
    const bool done = FastStrengthBytes(layer, rect, size, filter, bytes);
    factory.ReleaseFilter(filter);
    if (done) {
      const size_t width = static_cast<size_t>(size.width);
      WriteGlowRows(
          layer, rect, size.height, size.width, [&](int i) { return bytes.data() + static_cast<size_t>(i) * width; },
          premultiplied, blue, green, red);
      return;
    }
  }
  WriteGlow(layer, rect, GlowStrengths(layer, rect, factory, radius, spread, opacity, form), premultiplied, blue, green,
            red);
}

}  // namespace gs
