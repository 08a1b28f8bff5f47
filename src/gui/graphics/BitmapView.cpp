/*
 * Turns a framework bitmap into the row pointer, stride and size for pixel code, treating null as
 * empty.
 */
#include "gui/graphics/BitmapView.h"

namespace gs {

PixelView ViewOf(vcl::TBitmap* bitmap) {
  PixelView view;
  if (bitmap == nullptr || bitmap->Empty()) return view;
  view.row0 = bitmap->ScanLine(0);
  view.stride = bitmap->ScanLineStride();
  view.width = bitmap->Width();
  view.height = bitmap->Height();
  view.bytesPerPixel = bitmap->BytesPerPixel();
  return view;
}

}  // namespace gs
