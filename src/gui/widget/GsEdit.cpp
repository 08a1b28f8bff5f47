/*
 * Renders the edit into a scratch bitmap, then copies across the pixels that lie within both the
 * target's bounds and its clip region.
 */
#include "gui/widget/GsEdit.h"

#include "gui/widget/CanvasStateScope.h"

namespace gs {

void GsEdit::ComposeInto(vcl::TBitmap* bitmap, bool withChildren, bool force) {
  if (!withChildren) return;
  if (!Visible() && force) return;
  HDC dc = bitmap->Canvas()->Handle();
  CanvasStateScope state(dc);
  const POINT at{state.Origin().x + Left(), state.Origin().y + Top()};
  ::SetViewportOrgEx(dc, at.x, at.y, nullptr);
  state.IntersectClip(RECT{at.x, at.y, at.x + Width(), at.y + Height()});
  rook::ScopedRgn clip(::CreateRectRgn(0, 0, 0, 0));
  // GetClipRgn returns 1 only when it has copied a region, and that region is in device
  // coordinates, as x and y are below.
  if (!clip || ::GetClipRgn(dc, clip.Get()) != 1) return;

  vcl::TBitmap scratch;
  scratch.SetPixelFormat(vcl::pf32bit);
  scratch.SetSize(Width(), Height());
  PaintTo(scratch.Canvas()->Handle(), 0, 0);

  // Row by row through the pixels: each pixel inside the clip region takes the edit's colour, opaque.
  for (int r = 0; r < scratch.Height(); ++r) {
    const int y = at.y + r;
    if (y < 0) continue;
    if (y >= bitmap->Height()) break;
    const uint8_t* from = scratch.ScanLine(r);
    uint8_t* to = bitmap->ScanLine(y);
    for (int i = 0; i < scratch.Width(); ++i) {
      const int x = at.x + i;
      if (x < 0) continue;
      if (x >= bitmap->Width()) break;
      if (!::PtInRegion(clip.Get(), x, y)) continue;
      to[4 * x + 0] = from[4 * i + 0];
      to[4 * x + 1] = from[4 * i + 1];
      to[4 * x + 2] = from[4 * i + 2];
      // GDI drawing does not maintain the alpha byte, so the scratch value is not used.
      to[4 * x + 3] = 255;
    }
  }
}

}  // namespace gs
