/*
 * Builds frames, dots and symbols from rectangles filled with one solid brush, which its scoped
 * owner frees on return. Symbol sizes are integer fractions of the box height, so they grow with
 * the face, and frame widths, dots and strokes are raised to at least 1.
 */
#include "gui/widget/PlainFace.h"

#include <algorithm>

#include "gui/widget/WdgButton.h"
#include "system/UniqueHandle.h"

namespace gs {

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  // An empty or inverted rectangle draws nothing; FrameSolid relies on this when its rectangle is
  // too low to leave any side between the top and bottom bars.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  rook::ScopedBrush brush(::CreateSolidBrush(color));
  ::FillRect(dc, &rect, brush.Get());
}

void FrameSolid(HDC dc, const RECT& rect, COLORREF color, int width) {
  width = std::max(1, width);
  FillSolid(dc, RECT{rect.left, rect.top, rect.right, rect.top + width}, color);
  FillSolid(dc, RECT{rect.left, rect.bottom - width, rect.right, rect.bottom}, color);
  FillSolid(dc, RECT{rect.left, rect.top + width, rect.left + width, rect.bottom - width}, color);
  FillSolid(dc, RECT{rect.right - width, rect.top + width, rect.right, rect.bottom - width}, color);
}

void FrameDotted(HDC dc, const RECT& rect, COLORREF color, int dot) {
  dot = std::max(1, dot);
  if (rect.right - rect.left < dot || rect.bottom - rect.top < dot) return;
  rook::ScopedBrush brush(::CreateSolidBrush(color));
  auto square = [&](int x, int y) {
    const RECT r{x, y, std::min<LONG>(x + dot, rect.right), std::min<LONG>(y + dot, rect.bottom)};
    ::FillRect(dc, &r, brush.Get());
  };
  for (int x = rect.left; x < rect.right; x += 2 * dot) {
    square(x, rect.top);
    square(x, rect.bottom - dot);
  }
  // Starts two dots down because the top row already drew the corner, and stops before the bottom
  // row: with dot 1 in a 7 x 7 rectangle the columns get y = 2 and 4.
  for (int y = rect.top + 2 * dot; y < rect.bottom - dot; y += 2 * dot) {
    square(rect.left, y);
    square(rect.right - dot, y);
  }
}

void DrawPlainGlyph(HDC dc, PlainGlyph glyph, const RECT& box, COLORREF color, int stroke) {
  stroke = std::max(1, stroke);
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  const int cx = box.left + width / 2;
  const int cy = box.top + height / 2;
  // The symbols of the skin's images, at their size: 10 of 24 rows for the cross and the bar, a folder
  // 16 x 12 of a 22-row face.
  const int size = std::max(3, height * 10 / 24) | 1;
  switch (glyph) {
    case PlainGlyph::kClose: {
      rook::ScopedBrush brush(::CreateSolidBrush(color));
      const int left = cx - size / 2 - stroke / 2;
      const int top = cy - size / 2 - stroke / 2;
      // The odd size makes the two diagonals meet in one square: with size 11 both stand at left +
      // 5 when i is 5.
      for (int i = 0; i < size; ++i) {
        const RECT down{left + i, top + i, left + i + stroke, top + i + stroke};
        const RECT up{left + size - 1 - i, top + i, left + size - 1 - i + stroke, top + i + stroke};
        ::FillRect(dc, &down, brush.Get());
        ::FillRect(dc, &up, brush.Get());
      }
      return;
    }
    case PlainGlyph::kMinimize:
      // A thicker stroke grows upward; the bottom edge stays where it is.
      FillSolid(dc, RECT{cx - size / 2, cy + size / 2 - stroke + 1, cx + size / 2 + 1, cy + size / 2 + 1}, color);
      return;
    case PlainGlyph::kFolder: {
      const int w = std::max(6, height * 16 / 22);
      const int h = std::max(5, height * 12 / 22);
      // In a 22-row box the outline is 16 x 9 and the tab above its left end 6 x 3, together 12
      // rows.
      const RECT body{cx - w / 2, cy - h / 2 + h / 4, cx - w / 2 + w, cy - h / 2 + h};
      FrameSolid(dc, body, color, stroke);
      FillSolid(dc, RECT{body.left, cy - h / 2, body.left + w * 3 / 8, body.top}, color);
      return;
    }
    case PlainGlyph::kNone:
      return;
  }
}

}  // namespace gs
