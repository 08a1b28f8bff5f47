// Stand-in for the package's "SetupHelper.exe": takes the package folder as the whole rest of its
// command line (unquoted, spaces allowed) and records it.

#include <windows.h>

#include "CommandTail.h"
#include "ToolLog.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  toollog::RecordStart();
  const std::wstring folder = CommandTail(::GetCommandLineW());
  toollog::RecordNote(L"package=" + folder);
  return ::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES ? 2 : 0;
}
