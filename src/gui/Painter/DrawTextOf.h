#pragma once
// DrawText for narrow and wide text under one name, for the painters' shared templates.

#include <windows.h>

namespace gs {

inline int DrawTextOf(HDC dc, const char* text, RECT* rect, unsigned format) {
  return ::DrawTextA(dc, text, -1, rect, format);
}
inline int DrawTextOf(HDC dc, const wchar_t* text, RECT* rect, unsigned format) {
  return ::DrawTextW(dc, text, -1, rect, format);
}

}  // namespace gs
