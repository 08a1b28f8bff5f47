/*
 * Builds a square kernel of glow weights, full within a core and fading with distance beyond it,
 * and caches one filter made from it. A changed setting drops that filter, and the next GetFilter
 * builds another.
 */
#include "gui/Painter/filter/OuterGlowFilterFactory.h"

#include <cmath>

#include "system/Assert.h"

namespace gs {

namespace {
constexpr int kScale = 256;
}

IntGrid OuterGlowKernel(int radius, float spread, float opacity) {
  ORVO_ASSERT(radius >= 0);
  const int n = 2 * radius + 1;
  IntGrid kernel(n, n);
  const int full = static_cast<int>(kScale * opacity);
  if (radius == 0) {
    kernel[0][0] = full;
    return kernel;
  }
  const double core = radius * static_cast<double>(spread);
  // The + 1 keeps the divisor below above 0 when spread is 1. Radius 2, spread 0.5, opacity 1:
  // core 1, falloff 2, so distance 2 weighs trunc(256 x exp(-1/4)) = 199.
  const double falloff = radius - core + 1;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double dist = std::sqrt(static_cast<double>((i - radius) * (i - radius) + (j - radius) * (j - radius)));
      if (dist <= core) {
        kernel[i][j] = full;
        continue;
      }
      double w = std::exp(-((dist - core) * (dist - core)) / (2 * falloff));
      if (w > 1.0) w = 1.0;
      kernel[i][j] = static_cast<int>(kScale * w * opacity);
    }
  }
  return kernel;
}

OuterGlowFilterFactory::OuterGlowFilterFactory() = default;
OuterGlowFilterFactory::~OuterGlowFilterFactory() = default;

Filter* OuterGlowFilterFactory::GetFilter(int rows, int cols) {
  if (rows != cols) rook::AssertFailed("r == c", __FILE__, __LINE__);
  // Comparing the radius is enough, as the setters drop a filter built with other settings.
  if (!cachedFilter || cachedFilter->RowRadius() != rows) {
    cachedFilter = std::make_unique<NeighborWeightedFilter>(OuterGlowKernel(rows, spread, opacity), rows, rows, kScale);
  }
  return cachedFilter.get();
}

void OuterGlowFilterFactory::ReleaseFilter(Filter* filter) {
  if (filter != nullptr && filter != cachedFilter.get()) delete filter;
}

// A new value destroys the cached filter, so a pointer from GetFilter must not be used afterwards.
void OuterGlowFilterFactory::SetSpread(float value) {
  if (value == spread) return;
  spread = value;
  cachedFilter.reset();
}

void OuterGlowFilterFactory::SetOpacity(float value) {
  if (value == opacity) return;
  opacity = value;
  cachedFilter.reset();
}

}  // namespace gs
