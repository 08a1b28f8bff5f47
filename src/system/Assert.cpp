#include "system/Assert.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/Trace.h"

namespace rook {
namespace {

void DefaultHandler(const char* message) {
  Trace("%s", message);
  ::MessageBoxA(nullptr, message, "Assertion failed", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  ::ExitProcess(3);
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
  std::abort();  // a handler that returns is itself a programming error
}

AssertHandler SetAssertHandler(AssertHandler handler) {
  AssertHandler old = g_handler;
  g_handler = handler != nullptr ? handler : &DefaultHandler;
  return old;
}

}  // namespace rook
