#include "system/Trace.h"

#include <windows.h>

#include <cstdarg>

namespace rook {
namespace {

// The system's own formatter, not the runtime's C99 one: traces need no more, and the program no second
// formatter beside the wide one that its text conversions use. On the stack, as a trace may come from an
// assertion in a broken state.
struct TraceBuffer {
  char text[1024] = {};
};

void FormatTrace(TraceBuffer& buffer, const char* format, va_list args) {
  // It writes at most 1024 characters with the terminator; what it returns for a cut text differs between
  // systems, so the text is read up to its terminator.
  (void)::wvsprintfA(buffer.text, format, args);
  buffer.text[sizeof buffer.text - 1] = '\0';
}

}  // namespace

void Trace(const char* format, ...) {
  TraceBuffer buffer;
  va_list args;
  va_start(args, format);
  FormatTrace(buffer, format, args);
  va_end(args);
  ::OutputDebugStringA(buffer.text);
}

std::string TraceText(const char* format, ...) {
  TraceBuffer buffer;
  va_list args;
  va_start(args, format);
  FormatTrace(buffer, format, args);
  va_end(args);
  return buffer.text;
}

void TraceW(const wchar_t* text) { ::OutputDebugStringW(text); }

}  // namespace rook
