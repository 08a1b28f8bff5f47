#include "system/Assert.h"

#include <windows.h>

#include <cstdlib>

#include "system/AssertReport.h"

namespace rook {
namespace {

AssertHandler g_handler = &DefaultAssertReport;
AssertHandler g_exitHook = nullptr;

const char* BaseName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

}  // namespace

void AssertFailed(const char* expression, const char* file, int line) {
  // Formatted on the stack, by the system's formatter as traces are: nothing to allocate in a broken state.
  char message[1024] = {};
  (void)::wsprintfA(message, "Assertion failed: %s, file %s, line %d", expression, BaseName(file), line);
  message[sizeof message - 1] = '\0';
  g_handler(message);
  std::abort();  // a handler that returns is itself a programming error
}

AssertHandler SetAssertHandler(AssertHandler handler) {
  AssertHandler old = g_handler;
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
