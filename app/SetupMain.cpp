// The process entry: start counter, single-instance guard, the application object and its forms. Every
// way the program ends passes through here, so the forms' destructors (which start the compatibility
// service again) run exactly once whatever happened.
#include "SetupMain.h"

#include "engine/ProgramRunner.h"
#include "engine/SuiteKeys.h"
#include "system/DllSearch.h"
#include "system/WinRegistry.h"
#include "vcl/Vcl.h"
#include "window/ErrorBoxes.h"
#include "window/Main.h"
#include "window/PopupMsg.h"

namespace {

constexpr char kInstanceMutex[] = "2DFD4EB9-2C7F-4CFA-A409-3F8D23140516";

// Every outcome ends the process with exit code 0.
int ExitCode(StartOutcome) { return 0; }

}  // namespace

int SetupMain(HINSTANCE) {
  // Before anything loads a library by name: nothing planted beside the program or in the current folder.
  rook::RestrictDllSearch();

  // Closed when the entry function ends, as every accessor is.
  rook::RegAccessor suiteKey;
  if (suiteKey.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey, true, false)) {
    DWORD starts = 0;
    (void)suiteKey.ReadDword("PCA", starts);
    (void)suiteKey.WriteDword("PCA", starts + 1);
    suiteKey.Flush();
  }

  // Held, never closed, until the process ends.
  ::CreateMutexA(nullptr, TRUE, kInstanceMutex);
  if (::GetLastError() == ERROR_ALREADY_EXISTS) return 0;

  // Before any thread may start an outside program.
  SetStartFailureHandler(&ShowStartFailure);

  StartOutcome outcome = StartOutcome::kShowWindow;
  vcl::TApplication application;  // owns the forms; they are freed when the entry function ends
  try {
    vcl::Application->Initialize();
    vcl::Application->MainFormOnTaskBar = true;
    vcl::Application->CreateForm(MainForm);
    outcome = MainForm->Outcome();
    // A refused start or a silent run is over once the main form is built: no popup, no window.
    if (outcome == StartOutcome::kShowWindow) {
      vcl::Application->CreateForm(MsgDlg);
      vcl::Application->Run();
    }
  } catch (...) {
    vcl::Application->HandleException();
  }
  return ExitCode(outcome);
}
