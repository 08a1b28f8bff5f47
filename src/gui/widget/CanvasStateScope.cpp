/*
 * Saves a device context's viewport origin and clip region on construction, narrows the clip on
 * request and restores both on destruction.
 */
#include "gui/widget/CanvasStateScope.h"

namespace gs {

CanvasStateScope::CanvasStateScope(HDC dc) : m_dc(dc), m_clip(::CreateRectRgn(0, 0, 0, 0)) {
  ::GetViewportOrgEx(dc, &m_origin);
  // GetClipRgn fills a region that must already exist, hence the empty one created above, and
  // returns 1 only when the context has a clip region.
  m_bHadClip = m_clip && ::GetClipRgn(dc, m_clip.Get()) == 1;
}

CanvasStateScope::~CanvasStateScope() {
  ::SelectClipRgn(m_dc, m_bHadClip ? m_clip.Get() : nullptr);
  ::SetViewportOrgEx(m_dc, m_origin.x, m_origin.y, nullptr);
}

void CanvasStateScope::IntersectClip(const RECT& rect) {
  rook::ScopedRgn region(::CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom));
  if (m_bHadClip)
    ::ExtSelectClipRgn(m_dc, region.Get(), RGN_AND);
  else
    ::SelectClipRgn(m_dc, region.Get());
}

}  // namespace gs
