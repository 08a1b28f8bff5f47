#pragma once
// Moving pixels with per-pixel alpha between bitmaps and canvases. Two routes: the software blend reads
// straight alpha; the system AlphaBlend reads premultiplied alpha when the source is 32-bit. A rectangle
// is the destination, a point the source pixel that lands on its top-left corner; nothing is stretched.
// No operation reports failure: a call that cannot draw draws nothing.

#include <cstdint>

#include "vcl/Bitmap.h"
#include "vcl/Canvas.h"
#include "vcl/Types.h"

namespace gs {

// Software straight-alpha blend of a 32-bit source (anything else is a programming error) onto the target
// over rect, which first becomes 24-bit. rect and point are memory coordinates of the two bitmaps (no
// viewport origin applies); pixels outside either bitmap are left out. See BlendPixels for the arithmetic.
void BlendBitmap(vcl::TBitmap* target, const vcl::TRect& rect, vcl::TBitmap* source, const vcl::TPoint& point,
                 uint8_t opacity);
// BlendBitmap over the whole target from source point (0, 0).
void BlendWholeBitmap(vcl::TBitmap* target, vcl::TBitmap* source, uint8_t opacity);
// One system AlphaBlend of the source region onto rect of the target's canvas (logical coordinates):
// constant alpha opacity, per-pixel premultiplied alpha when the source is 32-bit.
void AlphaBlendBitmap(vcl::TBitmap* target, const vcl::TRect& rect, vcl::TBitmap* source, const vcl::TPoint& point,
                      uint8_t opacity);

// Straight to premultiplied alpha in place; a bitmap that is not 32-bit is left alone.
void PremultiplyAlpha(vcl::TBitmap* bitmap);

// rect and point cut to what the target and the source hold, with the viewport origins of both canvases
// taken into account (see ClipBlitRect). Returns the cut rectangle; point is moved to match.
vcl::TRect ClipBlit(vcl::TBitmap* target, const vcl::TRect& rect, vcl::TBitmap* source, vcl::TPoint& point);

// ClipBlit on a copy of point, then BlendBitmap (or AlphaBlendBitmap) with the cut rectangle and point.
void BlendBitmapClipped(vcl::TBitmap* target, const vcl::TRect& rect, vcl::TBitmap* source, const vcl::TPoint& point,
                        uint8_t opacity);
void AlphaBlendBitmapClipped(vcl::TBitmap* target, const vcl::TRect& rect, vcl::TBitmap* source,
                             const vcl::TPoint& point, uint8_t opacity);

// Blends onto a canvas through a scratch bitmap of rect's size (24-bit for the software blend, 32-bit for
// AlphaBlend): the canvas pixels under rect are copied into it, the source is blended onto it (clipped),
// and it is copied back.
void BlendBitmapToCanvas(vcl::TCanvas* canvas, const vcl::TRect& rect, vcl::TBitmap* source, const vcl::TPoint& point,
                         uint8_t opacity);
void AlphaBlendBitmapToCanvas(vcl::TCanvas* canvas, const vcl::TRect& rect, vcl::TBitmap* source,
                              const vcl::TPoint& point, uint8_t opacity);

}  // namespace gs
