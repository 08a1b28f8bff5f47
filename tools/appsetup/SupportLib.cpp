// Support library substitute: answers IsSupported with ORVO_SUPPORT_RESULT and, when built with
// ORVO_SUPPORT_DISPLAY_NAME, writes kDisplayName through DisplayName.
#include <windows.h>

#include <cwchar>

extern "C" {

__attribute__((dllexport)) int WINAPI IsSupported() { return ORVO_SUPPORT_RESULT; }

#ifdef ORVO_SUPPORT_DISPLAY_NAME
// The caller's buffer holds 260 characters.
__attribute__((dllexport)) void WINAPI DisplayName(wchar_t* name) { std::wcscpy(name, L"Orvo Name From Library"); }
#endif
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
