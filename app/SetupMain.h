#pragma once
// The body of the process entry; Setup.exe's WinMain only calls it.
#include <windows.h>

int SetupMain(HINSTANCE instance);
