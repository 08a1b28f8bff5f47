#pragma once
// The viewport origin and clip region of a device context, kept for a scope and put back at its end: the
// compositions of the skinned controls move both while they draw.

#include <windows.h>

#include "system/UniqueHandle.h"

namespace gs {

class CanvasStateScope {
public:
  explicit CanvasStateScope(HDC dc);
  ~CanvasStateScope();
  CanvasStateScope(const CanvasStateScope&) = delete;
  CanvasStateScope& operator=(const CanvasStateScope&) = delete;

  // The viewport origin when the scope began.
  POINT Origin() const { return m_origin; }
  // Limits drawing to the rectangle (device coordinates) within the clip region there was, or to the
  // rectangle alone if there was none.
  void IntersectClip(const RECT& rect);

private:
  HDC m_dc;
  POINT m_origin{0, 0};
  rook::ScopedRgn m_clip;
  bool m_bHadClip = false;
};

}  // namespace gs
