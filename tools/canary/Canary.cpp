// OrvoCanary.dll: planted beside a program or in its package folders, it must never be loaded. Loaded, it
// leaves a note in the tool log and in "OrvoCanary.dll.log" beside itself, naming the process.
#include <windows.h>

#include "ToolLog.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t host[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, host, MAX_PATH);
    toollog::RecordNote(std::wstring(L"loaded into ") + host);
  }
  return TRUE;
}
