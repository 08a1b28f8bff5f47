#pragma once
// The pieces of the plain faces that the skinned controls draw in the system's colours when Windows runs
// a high-contrast theme: solid fills, frames, the dotted focus mark and the symbols of captionless
// buttons. Coordinates are logical (the context's viewport origin applies).

#include <windows.h>

namespace gs {

enum class PlainGlyph;

// The RGB value of a system colour (COLOR_*) now.
inline COLORREF SystemColor(int index) { return ::GetSysColor(index); }

void FillSolid(HDC dc, const RECT& rect, COLORREF color);
// A frame `width` pixels wide along the inside of rect.
void FrameSolid(HDC dc, const RECT& rect, COLORREF color, int width);
// A frame of dot x dot squares along the inside of rect, one square drawn, one left out.
void FrameDotted(HDC dc, const RECT& rect, COLORREF color, int dot);
// The symbol centred in box, its strokes `stroke` pixels thick: a cross, a bar at the bottom third, a
// folder outline.
void DrawPlainGlyph(HDC dc, PlainGlyph glyph, const RECT& box, COLORREF color, int stroke);

}  // namespace gs
