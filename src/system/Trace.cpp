#include "system/Trace.h"

#include <windows.h>

#include <cstdarg>

namespace rook {
namespace {

// The system's own formatter, not the runtime's C99 one: traces need no more, and the program no second
// formatter beside the wide one that its text conversions use.
std::string FormatTrace(const char* format, va_list args) {
  // It writes at most 1024 characters with the terminator; what it returns for a cut text differs between
  // systems, so the text is read up to its terminator.
  char buffer[1024] = {};
  (void)::wvsprintfA(buffer, format, args);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

}  // namespace

void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatTrace(format, args);
  va_end(args);
  ::OutputDebugStringA(text.c_str());
}

std::string TraceText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTrace(format, args);
  va_end(args);
  return text;
}

void TraceW(const wchar_t* text) { ::OutputDebugStringW(text); }

}  // namespace rook
