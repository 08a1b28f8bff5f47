#pragma once
// Starts an outside program: the driver installers, the helper service.

#include <windows.h>

#include <string>

// The system message box RunProgram reports a failed start with; tests replace it to record the box.
using MessageBoxProc = int(WINAPI*)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
extern MessageBoxProc g_pfnMessageBox;

// Starts `"<path>" <params>` with the program's folder as the working folder (also made the current
// folder of this process). A failed start is reported by the message box only.
void RunProgram(const std::wstring& path, const std::wstring& params, bool wait, bool show);
