#pragma once
// The platform's own assertion report, used while no other handler is set: on Windows a trace line, a
// message box and the end of the process; the host build of the pure libraries writes to stderr instead.

namespace rook {

[[noreturn]] void DefaultAssertReport(const char* message);

}  // namespace rook
