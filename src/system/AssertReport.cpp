/*
 * Traces and shows a failed check, then ends the process.
 */
#include "system/AssertReport.h"

#include <windows.h>

#include "system/Assert.h"
#include "system/Trace.h"

namespace rook {

void DefaultAssertReport(const char* message) {
  // Passed as an argument, so a % in the expression is not read as a conversion.
  Trace("%s", message);
  ::MessageBoxA(nullptr, message, "Assertion failed", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  RunAssertExitHook(message);
  ::ExitProcess(3);
}

}  // namespace rook
