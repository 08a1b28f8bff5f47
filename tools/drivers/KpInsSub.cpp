// Stand-in for the helper service's installer "kpIns.exe": registers the service program KprtSvc.exe
// beside it (HKLM "SOFTWARE\VINTRAL\KPRT" "EXEPATH") and its COM class.
// Knobs, files beside it: "kpIns.noregister" (write nothing), "kpIns.noclass" (only "EXEPATH", so the
// class appears only once the service program itself has run).

#include <windows.h>

#include "KprtClass.h"
#include "ToolLog.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  toollog::RecordStart();
  if (kprt::KnobExists(L"kpIns.noregister")) {
    toollog::RecordNote(L"noregister");
    return 0;
  }
  const std::wstring server = toollog::ModuleFolder() + L"KprtSvc.exe";
  if (!kprt::WriteExePath(server)) return 1;
  if (kprt::KnobExists(L"kpIns.noclass")) return 0;
  return kprt::RegisterClassServer(server) ? 0 : 1;
}
