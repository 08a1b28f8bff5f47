#pragma once
// Debug traces: progress milestones and diagnostics go to the debugger output, nowhere else.

#include <string>

namespace rook {

// printf-style narrow trace, formatted as the system's wsprintf formats (%s, %ls, %d, %u, %x with their
// widths and l; no floating point, at most 1023 characters).
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text that Trace gives the debugger for the same arguments.
std::string TraceText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Wide trace of a fixed text, as the run's milestones are written ("Complete();").
void TraceW(const wchar_t* text);

}  // namespace rook
