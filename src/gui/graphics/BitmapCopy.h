#pragma once
// Opaque copies between canvases and bitmaps (alpha bytes travel with the colours).

#include "vcl/Bitmap.h"
#include "vcl/Canvas.h"
#include "vcl/Types.h"

namespace gs {

// The bitmap takes rect's size and the canvas pixels under rect. Sets the canvas's CopyMode to
// cmSrcCopy.
void CopyCanvasToBitmap(vcl::TCanvas* canvas, vcl::TBitmap* bitmap, const vcl::TRect& rect);
// The source region starting at point, of rect's size, copied onto rect of the canvas with cmSrcCopy.
void CopyBitmapToCanvas(vcl::TCanvas* canvas, const vcl::TRect& rect, vcl::TBitmap* source, const vcl::TPoint& point);
// CopyBitmapToCanvas onto the target's canvas.
void CopyBitmapToBitmap(vcl::TBitmap* target, const vcl::TRect& rect, vcl::TBitmap* source, const vcl::TPoint& point);

}  // namespace gs
