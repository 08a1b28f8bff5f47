#pragma once
// A test form for the skinned controls: a borderless window at a fixed screen place whose background is
// a known bitmap (every control's InputBkgnd), with helpers to make solid state images and to read what
// a window shows (a window's own pixels, whatever covers it on the screen).

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>

#include "vcl/Bitmap.h"
#include "vcl/Forms.h"

namespace orvotest {

// A 32-bit image of one colour, premultiplied (the loaders' form), every pixel of the given alpha.
inline std::unique_ptr<vcl::TBitmap> SolidImage(int width, int height, COLORREF color, uint8_t alpha = 255) {
  auto image = std::make_unique<vcl::TBitmap>();
  image->SetPixelFormat(vcl::pf32bit);
  image->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = image->ScanLine(y);
    for (int x = 0; x < width; ++x, p += 4) {
      p[0] = static_cast<uint8_t>(GetBValue(color) * alpha / 255);
      p[1] = static_cast<uint8_t>(GetGValue(color) * alpha / 255);
      p[2] = static_cast<uint8_t>(GetRValue(color) * alpha / 255);
      p[3] = alpha;
    }
  }
  return image;
}

inline COLORREF PixelOf(vcl::TBitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.ScanLine(y) + bitmap.BytesPerPixel() * x;
  return RGB(p[2], p[1], p[0]);
}

// What the window shows at a client point now.
inline COLORREF WindowPixel(HWND wnd, int x, int y) {
  HDC dc = ::GetDC(wnd);
  const COLORREF color = ::GetPixel(dc, x, y);
  ::ReleaseDC(wnd, dc);
  return color;
}

class SkinTestForm : public ::testing::Test {
protected:
  static constexpr int kLeft = 40, kTop = 40, kWidth = 320, kHeight = 200;
  static constexpr COLORREF kBackground = RGB(0x20, 0x40, 0x60);

  void SetUp() override {
    m_app.Initialize();
    m_background = SolidImage(kWidth, kHeight, kBackground);
    // A second colour in the lower right quarter, so that a control's background shows its place.
    for (int y = kHeight / 2; y < kHeight; ++y) {
      uint8_t* p = m_background->ScanLine(y) + 4 * (kWidth / 2);
      for (int x = kWidth / 2; x < kWidth; ++x, p += 4) {
        p[0] = 0x10;
        p[1] = 0xA0;
        p[2] = 0x30;
      }
    }
    m_form = new vcl::TForm(&m_app, L"TSkinTestForm");
    m_form->SetBounds(kLeft, kTop, kWidth, kHeight);
    m_form->Show();
  }

  std::unique_ptr<vcl::TBitmap> m_background;  // outlives the controls that draw from it
  vcl::TApplication m_app;
  vcl::TForm* m_form = nullptr;
};

}  // namespace orvotest
