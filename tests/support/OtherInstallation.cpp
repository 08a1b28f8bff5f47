#include "support/OtherInstallation.h"

#include <windows.h>

#include "support/TestUtil.h"

namespace orvotest {

OtherInstallation::OtherInstallation(const char* hold) : m_process(StartProgram(BinDir() + "MsiBusy.exe", hold)) {}

bool OtherInstallation::Holds() const {
  // A process start under Wine on a loaded machine can take seconds: as long as the holder runs, it is given
  // the time a window gets to come; once it has ended (it found the mutex there or could not make it), no more.
  for (int i = 0; i < 3000 && m_process; ++i) {
    const rook::ScopedHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\_MSIExecute"));
    if (mutex) return true;
    if (::WaitForSingleObject(m_process.Get(), 10) == WAIT_OBJECT_0) return false;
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
