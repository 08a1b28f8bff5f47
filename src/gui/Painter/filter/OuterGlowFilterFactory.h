#pragma once
// The factory of the outer glow's filter: a weighted neighbourhood maximum over a radial kernel, cached
// until the spread, the opacity or the radius asked for changes.

#include <memory>

#include "gui/Painter/filter/Filter.h"
#include "gui/Painter/filter/IntGrid.h"
#include "gui/Painter/filter/NeighborWeightedFilter.h"

namespace gs {

// The (2r + 1) x (2r + 1) kernel of radius r on the scale 256. r = 0: one weight trunc(256 x opacity).
// Otherwise, with core radius d = r x spread and falloff width e = r - d + 1 (double precision), a cell at
// distance dist from the centre weighs trunc(256 x opacity) when dist <= d, else trunc(256 x w x opacity)
// with w = min(exp(-(dist - d)^2 / (2e)), 1). spread and opacity are fractions 0 to 1.
IntGrid OuterGlowKernel(int radius, float spread, float opacity);

class OuterGlowFilterFactory : public FilterFactory {
public:
  OuterGlowFilterFactory();
  ~OuterGlowFilterFactory() override;
  OuterGlowFilterFactory(const OuterGlowFilterFactory&) = delete;
  OuterGlowFilterFactory& operator=(const OuterGlowFilterFactory&) = delete;

  // The cached filter, built first when there is none or it has another radius. The two radii must be
  // equal (a programming error otherwise). The filter stays the factory's: it lives until a setting
  // changes or the next GetFilter of another radius.
  Filter* GetFilter(int rows, int cols) override;
  // Deletes a filter this factory no longer caches; the cached one (or null) is left alone.
  void ReleaseFilter(Filter* filter) override;

  // A value other than the stored one drops the cached filter.
  void SetSpread(float value);
  void SetOpacity(float value);
  float Spread() const { return spread; }
  float Opacity() const { return opacity; }
  const NeighborWeightedFilter* CachedFilter() const { return cachedFilter.get(); }

private:
  float spread = 0.0f;
  float opacity = 1.0f;
  std::unique_ptr<NeighborWeightedFilter> cachedFilter;
};

}  // namespace gs
