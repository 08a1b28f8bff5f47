#pragma once
// The pixel arithmetic's view of a framework bitmap, and its rectangles and points.

#include "gui/graphics/pixels/PixelView.h"
#include "vcl/Bitmap.h"
#include "vcl/Types.h"

namespace gs {

// The bitmap's pixels after pending GDI drawing has been flushed; an empty view for an empty bitmap.
PixelView ViewOf(vcl::TBitmap* bitmap);

inline PixelRect ToPixelRect(const vcl::TRect& r) { return PixelRect{r.Left, r.Top, r.Right, r.Bottom}; }
inline vcl::TRect ToTRect(const PixelRect& r) { return vcl::TRect{r.left, r.top, r.right, r.bottom}; }
inline PixelPoint ToPixelPoint(const vcl::TPoint& p) { return PixelPoint{p.X, p.Y}; }
inline vcl::TPoint ToTPoint(const PixelPoint& p) { return vcl::TPoint{p.x, p.y}; }

}  // namespace gs
