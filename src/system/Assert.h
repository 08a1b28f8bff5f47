#pragma once
// The one check for programming errors: reports "Assertion failed: " with the expression, the source
// file and the line, then ends the program. Never used for bad input from outside.

namespace rook {

using AssertHandler = void (*)(const char* message);

// Formats the report and hands it to the handler (by default: trace, message box, end the process).
[[noreturn]] void AssertFailed(const char* expression, const char* file, int line);

// Tests replace the handler to observe a failing check; the handler must not return (it may throw).
// Returns the previous handler; null restores the default.
AssertHandler SetAssertHandler(AssertHandler handler);

}  // namespace rook

#define ORVO_ASSERT(expr) ((expr) ? static_cast<void>(0) : ::rook::AssertFailed(#expr, __FILE__, __LINE__))
