#pragma once
// Starts an outside program: the driver installers, the helper service.

#include <windows.h>

#include <string>

// Told when RunProgram could not start a program: its path and the system's error code. The engine shows
// nothing itself; the program installs the handler that tells the user.
using StartFailureHandler = void (*)(const std::wstring& path, DWORD error);
// Installs the handler (null: failures are only traced) and returns the previous one. Set it before any
// thread may start a program.
StartFailureHandler SetStartFailureHandler(StartFailureHandler handler);

// Starts `"<path>" <params>` with the program's folder as its working folder (this process's current
// folder does not change). A failed start goes to the start-failure handler; nothing is waited for then.
void RunProgram(const std::wstring& path, const std::wstring& params, bool wait, bool show);
