// The assertion report of the host build: the same text as on Windows, written to stderr.

#include <cstdio>
#include <cstdlib>

#include "system/Assert.h"

namespace rook {
namespace {

void DefaultHandler(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

AssertHandler g_handler = &DefaultHandler;

const char* BaseName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

}  // namespace

void AssertFailed(const char* expression, const char* file, int line) {
  char message[1024];
  std::snprintf(message, sizeof message, "Assertion failed: %s, file %s, line %d", expression, BaseName(file), line);
  g_handler(message);
  std::abort();
}

AssertHandler SetAssertHandler(AssertHandler handler) {
  AssertHandler old = g_handler;
  g_handler = handler != nullptr ? handler : &DefaultHandler;
  return old;
}

}  // namespace rook
