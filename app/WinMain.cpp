/*
 * Hands the instance to SetupMain and returns its exit code.
 */
#include <windows.h>

#include "SetupMain.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return SetupMain(instance); }
