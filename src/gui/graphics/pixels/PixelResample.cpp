#include "gui/graphics/pixels/PixelResample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace gs {

namespace {

// The source pixels one target pixel takes, and their weights (summing to 1).
struct Taps {
  int first = 0;
  std::vector<float> weights;
};

// For each of targetLength pixels, the tent around its centre mapped into the source; taps past an edge
// fold onto the edge pixel.
std::vector<Taps> TapsFor(int sourceLength, int targetLength) {
  const double ratio = static_cast<double>(sourceLength) / targetLength;
  const double radius = std::max(1.0, ratio);
  std::vector<Taps> all(static_cast<size_t>(targetLength));
  for (int t = 0; t < targetLength; ++t) {
    const double centre = (t + 0.5) * ratio - 0.5;
    const int from = static_cast<int>(std::ceil(centre - radius));
    const int to = static_cast<int>(std::floor(centre + radius));
    Taps& taps = all[static_cast<size_t>(t)];
    taps.first = std::clamp(from, 0, sourceLength - 1);
    const int last = std::clamp(to, 0, sourceLength - 1);
    const int count = last - taps.first + 1;
    taps.weights.assign(static_cast<size_t>(count), 0.0F);
    double sum = 0;
    for (int s = from; s <= to; ++s) {
      const double w = 1.0 - std::abs(s - centre) / radius;
      if (w <= 0) continue;
      taps.weights[static_cast<size_t>(std::clamp(s, 0, sourceLength - 1) - taps.first)] += static_cast<float>(w);
      sum += w;
    }
    for (float& w : taps.weights) w = static_cast<float>(w / sum);
  }
  return all;
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

void ResamplePixels(const PixelView& source, const PixelView& target) {
  if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0) return;
  if (source.width == target.width && source.height == target.height) {
    for (int y = 0; y < target.height; ++y)
      std::memcpy(target.Row(y), source.Row(y), static_cast<size_t>(target.width) * 4);
    return;
  }
  const std::vector<Taps> across = TapsFor(source.width, target.width);
  const std::vector<Taps> down = TapsFor(source.height, target.height);

  // Rows first: every source row at the target's width, four channels a pixel.
  const size_t rowLength = static_cast<size_t>(target.width) * 4;
  std::vector<float> rows(rowLength * static_cast<size_t>(source.height), 0.0F);
  for (int y = 0; y < source.height; ++y) {
    float* out = &rows[rowLength * static_cast<size_t>(y)];
    for (int x = 0; x < target.width; ++x, out += 4) {
      const Taps& taps = across[static_cast<size_t>(x)];
      const uint8_t* in = source.Pixel(taps.first, y);
      for (float w : taps.weights) {
        for (int c = 0; c < 4; ++c) out[c] += w * static_cast<float>(in[c]);
        in += 4;
      }
    }
  }
  // Then the columns, into the target.
  std::vector<float> pixel(rowLength, 0.0F);
  for (int y = 0; y < target.height; ++y) {
    const Taps& taps = down[static_cast<size_t>(y)];
    std::fill(pixel.begin(), pixel.end(), 0.0F);
    for (size_t k = 0; k < taps.weights.size(); ++k) {
      const float w = taps.weights[k];
      const float* in = &rows[rowLength * (static_cast<size_t>(taps.first) + k)];
      for (size_t i = 0; i < rowLength; ++i) pixel[i] += w * in[i];
    }
    uint8_t* out = target.Row(y);
    for (int x = 0; x < target.width; ++x, out += 4) {
      const float* p = &pixel[static_cast<size_t>(x) * 4];
      out[3] = ToByte(p[3]);
      // Rounding could lift a colour a step above its alpha: premultiplied pixels never are.
      for (int c = 0; c < 3; ++c) out[c] = std::min(ToByte(p[c]), out[3]);
    }
  }
}

}  // namespace gs
