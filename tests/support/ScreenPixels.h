#pragma once
// What the screen shows, read back for tests of windows of another process: the X server's picture of
// a rectangle of the screen at one moment, whatever process drew it.

#include <windows.h>

#include "vcl/Bitmap.h"

namespace orvotest {

class ScreenPixels {
public:
  // Takes the picture of the rectangle (screen coordinates).
  explicit ScreenPixels(const RECT& area);
  // The pixel at a screen point inside the rectangle; black outside it.
  COLORREF At(int x, int y);
  const RECT& Area() const { return m_area; }

private:
  RECT m_area;
  vcl::TBitmap m_picture;
};

// Whether two colours differ by at most tolerance in each channel.
bool Near(COLORREF a, COLORREF b, int tolerance = 2);

}  // namespace orvotest
