#include "support/OtherInstallation.h"

#include <windows.h>

#include "support/TestUtil.h"

namespace orvotest {

OtherInstallation::OtherInstallation(const char* hold) : m_process(StartProgram(BinDir() + "MsiBusy.exe", hold)) {}

bool OtherInstallation::Holds() const {
  for (int i = 0; i < 500 && m_process; ++i) {
    const rook::ScopedHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\_MSIExecute"));
    if (mutex) return true;
    ::Sleep(10);
  }
  return false;
}

void OtherInstallation::End() {
  if (!m_process) return;
  ::TerminateProcess(m_process.Get(), 0);
  ::WaitForSingleObject(m_process.Get(), 10000);
  m_process.Reset();
}

}  // namespace orvotest
