#include "window/ContrastFace.h"

#include <windows.h>

#include <algorithm>

#include "gui/widget/PlainFace.h"
#include "system/UniqueHandle.h"
#include "vcl/Forms.h"

namespace {

// A length of the 96-dpi design at dpi.
int At(int length, int dpi) { return ::MulDiv(length, dpi, vcl::kDesignDpi); }

// The window's face and outline; the context to draw the rest on (null when the bitmap has none).
HDC BeginFace(vcl::TBitmap& bitmap, int dpi) {
  bitmap.SetPixelFormat(vcl::pf32bit);
  HDC dc = bitmap.Canvas()->Handle();
  if (dc == nullptr) return nullptr;
  const RECT all{0, 0, bitmap.Width(), bitmap.Height()};
  gs::FillSolid(dc, all, gs::SystemColor(COLOR_WINDOW));
  gs::FrameSolid(dc, all, gs::SystemColor(COLOR_WINDOWTEXT), std::max(1, At(1, dpi)));
  return dc;
}

// A full-width line at row y of the design.
void Rule(HDC dc, int width, int y, int dpi) {
  gs::FillSolid(dc, RECT{0, At(y, dpi), width, At(y, dpi) + std::max(1, At(1, dpi))},
                gs::SystemColor(COLOR_WINDOWTEXT));
}

// Bold Arial text of the design's em height, its baseline at (x, y) of the design, or centred on x; not
// smoothed, so that its edges are the theme's two colours as the other texts' are.
void BrandText(HDC dc, const wchar_t* text, int x, int y, int emHeight, bool centred, int spacing, int dpi) {
  rook::ScopedFont font(::CreateFontW(-At(emHeight, dpi), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                                      DEFAULT_PITCH | FF_SWISS, L"Arial"));
  rook::SelectObjectScope selected(dc, font.Get());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, gs::SystemColor(COLOR_WINDOWTEXT));
  const int oldSpacing = ::SetTextCharacterExtra(dc, At(spacing, dpi));
  const UINT oldAlign = ::SetTextAlign(dc, TA_BASELINE | (centred ? TA_CENTER : TA_LEFT));
  ::TextOutW(dc, At(x, dpi), At(y, dpi), text, static_cast<int>(wcslen(text)));
  ::SetTextAlign(dc, oldAlign);
  ::SetTextCharacterExtra(dc, oldSpacing);
}

}  // namespace

void DrawMainContrastFace(vcl::TBitmap& bitmap, int dpi) {
  HDC dc = BeginFace(bitmap, dpi);
  if (dc == nullptr) return;
  const int width = bitmap.Width();
  const int line = std::max(1, At(1, dpi));
  const COLORREF ink = gs::SystemColor(COLOR_WINDOWTEXT);
  Rule(dc, width, 38, dpi);
  Rule(dc, width, 493, dpi);
  // Around the list at 22,92 707 x 306, and the destination field at 338,419 318 x 22.
  gs::FrameSolid(dc, RECT{At(21, dpi), At(91, dpi), At(730, dpi), At(399, dpi)}, ink, line);
  gs::FrameSolid(dc, RECT{At(338, dpi), At(419, dpi), At(656, dpi), At(441, dpi)}, ink, line);
  gs::FrameSolid(dc, RECT{At(22, dpi), At(10, dpi), At(91, dpi), At(28, dpi)}, ink, line);
  BrandText(dc, L"VINTRAL", 57, 23, 10, true, 1, dpi);
  BrandText(dc, L"Orvo Suite III", 100, 16, 15, false, 0, dpi);
  ::GdiFlush();
}

void DrawPopupContrastFace(vcl::TBitmap& bitmap, int dpi) {
  HDC dc = BeginFace(bitmap, dpi);
  if (dc == nullptr) return;
  Rule(dc, bitmap.Width(), 36, dpi);
  Rule(dc, bitmap.Width(), 143, dpi);
  ::GdiFlush();
}
