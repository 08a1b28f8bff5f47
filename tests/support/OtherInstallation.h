#pragma once
// Another installation in progress for the scope of a test: the substitute MsiBusy.exe holding Windows
// Installer's global mutex, as the installer service does while it installs.

#include "system/UniqueHandle.h"

namespace orvotest {

class OtherInstallation {
public:
  // hold: MsiBusy.exe's argument ("forever", or how long to hold it).
  explicit OtherInstallation(const char* hold);
  ~OtherInstallation() { End(); }
  OtherInstallation(const OtherInstallation&) = delete;
  OtherInstallation& operator=(const OtherInstallation&) = delete;
  // Whether the mutex exists while the holder runs, within 30 s (made owned, so it is held from then on).
  bool Holds() const;
  // Ends the holder, which lets the mutex go.
  void End();

private:
  rook::ScopedHandle m_process;
};

}  // namespace orvotest
