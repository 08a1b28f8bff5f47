// A stand-in for the vendor's WMI probe library. Its answers come from "<dll path without .dll>.ini"
// beside it, section [Probe]: OpenResult (default 1), StatusResult (default 1), Value (default 0x00000003).
// Every call is recorded with toollog, the device identifier included.
#include <windows.h>

#include <cstdio>
#include <string>

#include "ToolLog.h"

namespace {

DWORD Setting(const wchar_t* name, DWORD fallback) {
  std::wstring ini = toollog::ModulePath();
  const size_t dot = ini.find_last_of(L'.');
  if (dot != std::wstring::npos) ini.resize(dot);
  ini += L".ini";
  wchar_t text[64] = {};
  ::GetPrivateProfileStringW(L"Probe", name, L"", text, 64, ini.c_str());
  if (text[0] == L'\0') return fallback;
  return std::wcstoul(text, nullptr, 0);
}

}  // namespace

extern "C" {

#ifndef WMIPROBE_NO_OPEN
__declspec(dllexport) int WINAPI RiZUD_Open() {
  toollog::RecordNote(L"Open");
  return static_cast<int>(Setting(L"OpenResult", 1));
}
#endif

__declspec(dllexport) int WINAPI RiZUD_Close() {
  toollog::RecordNote(L"Close");
  return 1;
}

#ifndef WMIPROBE_NO_STATUS
__declspec(dllexport) int WINAPI RiZUD_GetDeviceStatus(DWORD deviceId, DWORD* value) {
  wchar_t note[64];
  std::swprintf(note, 64, L"GetDeviceStatus 0x%08lX", static_cast<unsigned long>(deviceId));
  toollog::RecordNote(note);
  const int result = static_cast<int>(Setting(L"StatusResult", 1));
  if (result == 1 && value != nullptr) *value = Setting(L"Value", 0x00000003);
  return result;
}
#endif

}  // extern "C"
