#pragma once
// The arithmetic that cuts a copy from a source onto a target down to what both hold.

#include "gui/graphics/pixels/PixelView.h"

namespace gs {

// rect is the destination on the target in logical coordinates, point the source pixel that lands on its
// top-left corner; the origins are the viewport origins of the two canvases (logical + origin = memory).
// Cuts the left and top edges to the target and the source, then the right and bottom edges to the
// target's size and to what the source has from point on, and returns the rectangle in logical
// coordinates again, with point moved to match. The result may come back empty or inverted: then nothing
// is to be copied. Computed in wide integers; results beyond an int's range are held at its limits.
PixelRect ClipBlitRect(const PixelRect& rect, PixelPoint& point, int targetWidth, int targetHeight, int sourceWidth,
                       int sourceHeight, PixelPoint targetOrigin, PixelPoint sourceOrigin);

}  // namespace gs
