#pragma once
// Per-pixel alpha arithmetic on pixel views: the software blend, premultiplication and the alpha of a
// text layer. Rectangles and points are memory coordinates of the views; pixels that would fall outside
// either view are left out, so no call reads or writes beyond a view whatever rectangle it is given.

#include <cstdint>

#include "gui/graphics/pixels/PixelView.h"

namespace gs {

// Straight-alpha blend of the 32-bit source onto the 3-byte target over rect, the source pixel (point.x
// + j, point.y + i) landing on (rect.left + j, rect.top + i). With k = opacity x (1/255) and, per pixel,
// f = k x alpha x (1/255), g = 1 - f (both rounded to double; 1/255 as an extended-precision constant),
// each colour channel becomes source x f + target x g, truncated toward zero.
void BlendPixels(const PixelView& target, const PixelRect& rect, const PixelView& source, PixelPoint point,
                 uint8_t opacity);

// Straight to premultiplied alpha, in place, for a 4-byte view: each colour channel becomes
// channel x alpha / 255 in integer arithmetic (truncating).
void PremultiplyPixels(const PixelView& view);

// The alpha of a text layer from a white-on-black text mask of rect's size: for each pixel of rect, a is
// the blue byte of the mask pixel at the same place relative to rect; the layer pixel's alpha becomes a
// and each colour channel channel x a / 255 (truncating). The layer has 4 bytes a pixel.
void ApplyMaskAlpha(const PixelView& layer, const PixelRect& rect, const PixelView& mask);

}  // namespace gs
