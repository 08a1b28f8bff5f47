/*
 * Each copy runs CopyRect between two rectangles of the same size, so no pixel is stretched.
 */
#include "gui/graphics/BitmapCopy.h"

namespace gs {

void CopyCanvasToBitmap(vcl::TCanvas* canvas, vcl::TBitmap* bitmap, const vcl::TRect& rect) {
  // The size is set before the copy, since the destination below covers exactly the resized
  // bitmap.
  bitmap->SetWidth(rect.Width());
  bitmap->SetHeight(rect.Height());
  canvas->SetCopyMode(vcl::cmSrcCopy);
  bitmap->Canvas()->CopyRect(vcl::TRect{0, 0, rect.Width(), rect.Height()}, canvas, rect);
}

void CopyBitmapToCanvas(vcl::TCanvas* canvas, const vcl::TRect& rect, vcl::TBitmap* source, const vcl::TPoint& point) {
  canvas->SetCopyMode(vcl::cmSrcCopy);
  // For a 100 x 50 rect and point (5, 7) the source region is (5, 7, 105, 57).
  canvas->CopyRect(rect, source->Canvas(),
                   vcl::TRect{point.X, point.Y, point.X + rect.Width(), point.Y + rect.Height()});
}

void CopyBitmapToBitmap(vcl::TBitmap* target, const vcl::TRect& rect, vcl::TBitmap* source, const vcl::TPoint& point) {
  CopyBitmapToCanvas(target->Canvas(), rect, source, point);
}

}  // namespace gs
