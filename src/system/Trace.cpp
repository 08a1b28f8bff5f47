/*
 * Sends text to the debugger output; formatted text is cut to the 2047 characters its stack buffer
 * holds.
 */
#include "system/Trace.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace rook {

void Trace(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  ::OutputDebugStringA(buffer);
}

void TraceW(const wchar_t* text) { ::OutputDebugStringW(text); }

}  // namespace rook
