#pragma once
// The cut seam of the quick-clock build, as the tests see it.

#include <windows.h>

namespace orvotest {

// The exit code of a SetupQuick.exe that ended itself at its ORVO_CUT_AT point.
inline constexpr UINT kCutExitCode = 0xC07;

}  // namespace orvotest
