#pragma once
// The outer glow of a text on pixel views: grey levels of a white-on-black text mask, glow strengths by
// the factory's filter, and the glow layer written from them.

#include <cstdint>

#include "gui/Painter/filter/IntGrid.h"
#include "gui/Painter/filter/OuterGlowFilterFactory.h"
#include "gui/graphics/pixels/PixelView.h"

namespace gs {

// Literal: the algorithm as stated, pixel by pixel (grey levels in floating point, the filter's Apply at
// every pixel); the reference of the tests and the benchmark. Fast: the same values, computed in
// integers where that is exact and by the filter's ApplyToAll.
enum class GlowForm { Literal, Fast };

// h x w grey levels of rect (h, w: its height and width): trunc(0.299 x red + 0.587 x green + 0.114 x
// blue + 0.5). Pixels of rect outside the view count as 0.
IntGrid GreyLevels(const PixelView& view, const PixelRect& rect, GlowForm form);

// Glow strengths of rect: the grey levels through the factory's filter for the radius, after the factory
// has been given spread / 255 and opacity / 255 (single-precision fractions).
IntGrid GlowStrengths(const PixelView& view, const PixelRect& rect, OuterGlowFilterFactory& factory, int radius,
                      uint8_t spread, uint8_t opacity, GlowForm form);

// Turns rect of a 4-byte view into the glow layer: each pixel takes the glow colour and, with v the
// strength (at most 255), alpha v; premultiplied, each colour channel becomes trunc(channel x v / 255 +
// 0.5). Pixels of rect outside the view are left out.
void WriteGlow(const PixelView& layer, const PixelRect& rect, const IntGrid& strengths, bool premultiplied,
               uint8_t blue, uint8_t green, uint8_t red);

// The whole glow pass over rect of a 4-byte white-on-black text mask: its glow strengths, then WriteGlow.
// The fast form keeps grey levels and strengths in bytes and never makes an int grid.
void ApplyGlowPixels(const PixelView& layer, const PixelRect& rect, OuterGlowFilterFactory& factory, int radius,
                     uint8_t spread, uint8_t opacity, bool premultiplied, uint8_t blue, uint8_t green, uint8_t red,
                     GlowForm form);

}  // namespace gs
