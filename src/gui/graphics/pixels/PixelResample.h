#pragma once
// Smooth resizing of a premultiplied 32-bit image, for the skin's images at a scale that has no set of
// its own: a separable tent filter, widened to the source pixels each target pixel covers when the image
// shrinks (so every source pixel counts, nothing aliases) and plain bilinear when it grows.

#include "gui/graphics/pixels/PixelView.h"

namespace gs {

// Fills the whole of target (4 bytes a pixel) with source (4 bytes a pixel) resized to target's size.
// Works on premultiplied pixels, so a transparent pixel adds no colour to its neighbours; the result
// stays premultiplied (no channel above its alpha). Equal sizes copy the pixels as they are. Either view
// empty: nothing happens.
void ResamplePixels(const PixelView& source, const PixelView& target);

}  // namespace gs
