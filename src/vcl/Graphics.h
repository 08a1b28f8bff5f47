#pragma once
// Fonts of the framework layer: a plain description and one process-wide cache of GDI fonts.

#include <windows.h>

#include <string>

namespace vcl {

struct TFont {
  std::wstring Name = L"Tahoma";
  int Height = -11;
  COLORREF Color = RGB(0, 0, 0);
};

// The GDI font for a face and height; the layer owns it and keeps it until the process ends, so every
// control using the same font shares one handle.
HFONT GetSharedFont(const TFont& font);

}  // namespace vcl
