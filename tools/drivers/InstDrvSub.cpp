// Stand-in for the driver installer "InstDrv.exe": "-i" installs (here: records that it would).

#include <windows.h>

#include "CommandTail.h"
#include "ToolLog.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  toollog::RecordStart();
  if (CommandTail(::GetCommandLineW()) != L"-i") {
    toollog::RecordNote(L"usage");
    return 2;
  }
  toollog::RecordNote(L"install");
  return 0;
}
