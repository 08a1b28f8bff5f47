// Support library substitute that loads "OrvoCanary.dll" by its bare name, as code inside a library the
// setup program loads may do, and notes whether a library of that name was found. Always "supported".
#include <windows.h>

#include "ToolLog.h"

extern "C" {

__attribute__((dllexport)) int WINAPI IsSupported() {
  const HMODULE canary = ::LoadLibraryW(L"OrvoCanary.dll");
  toollog::RecordNote(canary != nullptr ? L"bare name found" : L"bare name not found");
  if (canary != nullptr) ::FreeLibrary(canary);
  return 1;
}
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
