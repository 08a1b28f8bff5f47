/*
 * Copies a rectangle of the screen into a bitmap once, at construction, and answers every later
 * query from that copy.
 */
#include "support/ScreenPixels.h"

#include <cstdlib>

namespace orvotest {

ScreenPixels::ScreenPixels(const RECT& area) : m_area(area) {
  // At steps through a row by 4 bytes a pixel, which holds only in this format.
  m_picture.SetPixelFormat(vcl::pf32bit);
  m_picture.SetSize(area.right - area.left, area.bottom - area.top);
  HDC screen = ::GetDC(nullptr);
  ::BitBlt(m_picture.Canvas()->Handle(), 0, 0, m_picture.Width(), m_picture.Height(), screen, area.left, area.top,
           SRCCOPY);
  ::ReleaseDC(nullptr, screen);
  ::GdiFlush();
}

COLORREF ScreenPixels::At(int x, int y) {
  x -= m_area.left;
  y -= m_area.top;
  if (x < 0 || y < 0 || x >= m_picture.Width() || y >= m_picture.Height()) return RGB(0, 0, 0);
  // The bytes lie in the order blue, green, red. Reading them directly needs the copy to be
  // finished, hence the GdiFlush in the constructor.
  const uint8_t* p = m_picture.ScanLine(y) + 4 * x;
  return RGB(p[2], p[1], p[0]);
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

}  // namespace orvotest
