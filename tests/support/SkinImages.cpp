/*
 * Loads skin images on first use and works out the colours a window should show where one image
 * lies over another. Pixel lookups go through one cache of bitmaps keyed by relative path, so a
 * file is decoded once per object.
 */
#include "support/SkinImages.h"

#include "gui/graphics/ImageLoader.h"
#include "support/TestUtil.h"

namespace orvotest {

vcl::TBitmap& SkinImages::Image(const std::string& name) {
  std::unique_ptr<vcl::TBitmap>& image = m_images[name];
  // A missing file leaves an empty bitmap in the cache, so a file that appears later is not picked
  // up by this object.
  if (!image) {
    image = std::make_unique<vcl::TBitmap>();
    image->SetPixelFormat(vcl::pf32bit);
    const std::string path = BinDir() + "ImageResource\\" + name;
    if (FileExists(path)) gs::LoadPng(Widen(path), image.get());
  }
  return *image;
}

SIZE SkinImages::Size(const std::string& name) {
  vcl::TBitmap& image = Image(name);
  return SIZE{image.Width(), image.Height()};
}

COLORREF SkinImages::Over(const std::string& name, int x, int y, COLORREF under) {
  vcl::TBitmap& image = Image(name);
  if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) return under;
  const uint8_t* p = image.ScanLine(y) + 4 * x;
  const int keep = 255 - p[3];
  // The top colour is already multiplied by its alpha, so only the colour below is scaled, with
  // 127 added for rounding. Top 64, alpha 128 over 200: 64 + (200 * 127 + 127) / 255 = 164.
  auto mix = [&](int top, int bottom) { return top + (bottom * keep + 127) / 255; };
  return RGB(mix(p[2], GetRValue(under)), mix(p[1], GetGValue(under)), mix(p[0], GetBValue(under)));
}

COLORREF SkinImages::MainBackground(int x, int y) {
  vcl::TBitmap& back = Image("setup_back.png");
  if (x < 0 || y < 0 || x >= back.Width() || y >= back.Height()) return RGB(0, 0, 0);
  const uint8_t* p = back.ScanLine(y) + 4 * x;
  // Window point (338, 419) is the field's pixel (0, 0); points outside the field keep the
  // background.
  return Over("progress_bar\\PG_bar02.png", x - 338, y - 419, RGB(p[2], p[1], p[0]));
}

SIZE SkinTextExtent(const std::wstring& text, int cellHeight) {
  HDC dc = ::GetDC(nullptr);
  // A positive height asks for the cell height; a negative one would mean the character height.
  HFONT font = ::CreateFontW(cellHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE extent{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  ::SelectObject(dc, old);
  ::DeleteObject(font);
  ::ReleaseDC(nullptr, dc);
  return extent;
}

}  // namespace orvotest
