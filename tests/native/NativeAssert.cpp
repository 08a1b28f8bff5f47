// The assertion report of the host build: the same text as on Windows, written to stderr.

#include <cstdio>
#include <cstdlib>

#include "system/AssertReport.h"

namespace rook {

void DefaultAssertReport(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

}  // namespace rook
