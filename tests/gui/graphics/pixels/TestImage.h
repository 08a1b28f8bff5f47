#pragma once
// A small image in memory for the pixel tests, with its view.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "gui/graphics/pixels/PixelView.h"

namespace orvotest {

class TestImage {
public:
  // Rows padded to 4 bytes, as in a DIB section; bottomUp stores the last row first.
  TestImage(int width, int height, int bytesPerPixel, bool bottomUp = false)
      : m_width(width),
        m_height(height),
        m_bytesPerPixel(bytesPerPixel),
        m_stride((width * bytesPerPixel + 3) / 4 * 4),
        m_bytes(static_cast<size_t>(m_stride) * static_cast<size_t>(height > 0 ? height : 0)),
        m_bottomUp(bottomUp) {}

  gs::PixelView View() {
    gs::PixelView view;
    view.width = m_width;
    view.height = m_height;
    view.bytesPerPixel = m_bytesPerPixel;
    view.stride = m_bottomUp ? -m_stride : m_stride;
    view.row0 =
        m_bytes.empty() ? nullptr : m_bytes.data() + (m_bottomUp ? static_cast<ptrdiff_t>(m_height - 1) * m_stride : 0);
    return view;
  }

  uint8_t* At(int x, int y) { return View().Pixel(x, y); }
  // Sets blue, green, red (and alpha) of one pixel.
  void Set(int x, int y, std::initializer_list<int> channels) {
    uint8_t* p = At(x, y);
    for (int c : channels) *p++ = static_cast<uint8_t>(c);
  }
  std::vector<int> Get(int x, int y) {
    uint8_t* p = At(x, y);
    return std::vector<int>(p, p + m_bytesPerPixel);
  }
  void Fill(std::initializer_list<int> channels) {
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x) Set(x, y, channels);
  }
  std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
  int m_width;
  int m_height;
  int m_bytesPerPixel;
  int m_stride;
  std::vector<uint8_t> m_bytes;
  bool m_bottomUp;
};

}  // namespace orvotest
