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

// How the program ends after a failed check was reported: the entry function sets a hook that ends it
// with the program's own exit code and log line. Without one the platform's default ends it (on Windows
// exit code 3). Returns the previous hook; null removes it.
AssertHandler SetAssertExitHook(AssertHandler hook);
// For handlers that end the process: calls the exit hook when one is set (it does not return then).
void RunAssertExitHook(const char* message);

}  // namespace rook

#define ORVO_ASSERT(expr) ((expr) ? static_cast<void>(0) : ::rook::AssertFailed(#expr, __FILE__, __LINE__))
