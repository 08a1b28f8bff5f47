// The process entry: start counter, single-instance guard, the application object and its forms.
#include "SetupMain.h"

#include "engine/SuiteKeys.h"
#include "system/WinRegistry.h"
#include "vcl/Vcl.h"
#include "window/Main.h"
#include "window/PopupMsg.h"

namespace {

constexpr char kInstanceMutex[] = "2DFD4EB9-2C7F-4CFA-A409-3F8D23140516";

}  // namespace

int SetupMain(HINSTANCE) {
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

  vcl::TApplication application;  // owns the forms; they are freed when the entry function ends
  try {
    vcl::Application->Initialize();
    vcl::Application->MainFormOnTaskBar = true;
    vcl::Application->CreateForm(MainForm);
    vcl::Application->CreateForm(MsgDlg);
    vcl::Application->Run();
  } catch (...) {
    vcl::Application->HandleException();
  }
  return 0;
}
