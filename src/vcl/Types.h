#pragma once
// Points and rectangles of the framework layer, in the framework's field names.

#include <windows.h>

namespace vcl {

struct TPoint {
  int X = 0;
  int Y = 0;
};

// Right and Bottom are exclusive; a rectangle whose Right is left of Left (or Bottom above Top) is
// inverted and covers nothing.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  RECT ToRECT() const { return RECT{Left, Top, Right, Bottom}; }
  static TRect FromRECT(const RECT& r) { return TRect{r.left, r.top, r.right, r.bottom}; }
};

inline bool operator==(const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y == b.Y; }
inline bool operator!=(const TPoint& a, const TPoint& b) { return !(a == b); }
inline bool operator==(const TRect& a, const TRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}
inline bool operator!=(const TRect& a, const TRect& b) { return !(a == b); }

}  // namespace vcl
