#pragma once
// Debug traces: progress milestones and diagnostics go to the debugger output, nowhere else.

namespace rook {

// printf-style narrow trace.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Wide trace of a fixed text, as the run's milestones are written ("Complete();").
void TraceW(const wchar_t* text);

}  // namespace rook
