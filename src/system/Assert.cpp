#include "system/Assert.h"

#include <charconv>
#include <cstdlib>

#include "system/AssertReport.h"

namespace rook {
namespace {

AssertHandler g_handler = &DefaultAssertReport;
AssertHandler g_exitHook = nullptr;

const char* BaseName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    // Accepts both separators: "src/gui\\a.cpp" gives "a.cpp".
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

}  // namespace

void AssertFailed(const char* expression, const char* file, int line) {
  // Put together on the stack: nothing to allocate in a broken state, and no C formatter in the program for
  // one line (a long expression is cut).
  char number[16] = {};
  (void)std::to_chars(number, number + sizeof number - 1, line);
  char message[1024];
  size_t used = 0;
  const char* const parts[] = {"Assertion failed: ", expression, ", file ", BaseName(file), ", line ", number};
  for (const char* part : parts) {
    for (; *part != '\0' && used + 1 < sizeof message; ++part) message[used++] = *part;
  }
  message[used] = '\0';
  g_handler(message);
  std::abort();  // a handler that returns is itself a programming error
}

AssertHandler SetAssertHandler(AssertHandler handler) {
  AssertHandler old = g_handler;
  // g_handler is never null, so AssertFailed calls it unchecked.
  g_handler = handler != nullptr ? handler : &DefaultAssertReport;
  return old;
}

AssertHandler SetAssertExitHook(AssertHandler hook) {
  AssertHandler old = g_exitHook;
  g_exitHook = hook;
  return old;
}

void RunAssertExitHook(const char* message) {
  if (g_exitHook != nullptr) g_exitHook(message);
}

}  // namespace rook
