#pragma once
// A package folder with the driver and helper installer substitutes in their places, and what they record.

#include <string>
#include <vector>

#include "support/TestUtil.h"

namespace orvotest {

struct DriverPackageOptions {
  bool withVnio3 = true;
  bool kpInsRegisters = true;       // false: kpIns.exe writes nothing
  bool kpInsRegistersClass = true;  // false: only "EXEPATH"; the class comes with the service's own start
  int serviceLateStarts = 0;        // plain starts of KprtSvc.exe that register nothing
};

class DriverPackage {
public:
  explicit DriverPackage(const DriverPackageOptions& options = {});
  // Waits for the helper service program to end, so the folder can go.
  ~DriverPackage();
  DriverPackage(const DriverPackage&) = delete;
  DriverPackage& operator=(const DriverPackage&) = delete;

  // The package folder (its name holds spaces), ending in a backslash.
  const std::string& Folder() const { return m_folder; }
  std::wstring FolderW() const { return Widen(m_folder); }
  std::string KprtFolder() const { return m_folder + "DrvResource\\KPRT\\"; }

private:
  TempDir m_temp;
  std::string m_folder;
};

// Points ORVO_TOOL_LOG at a file of its own for its scope.
class ScopedToolLog {
public:
  ScopedToolLog();
  ~ScopedToolLog();
  ScopedToolLog(const ScopedToolLog&) = delete;
  ScopedToolLog& operator=(const ScopedToolLog&) = delete;
  const std::string& Path() const { return m_path; }

  struct Start {
    std::string exe, commandLine, folder;
  };
  // The recorded starts ("exe|command line|folder"), in order; notes are left out.
  std::vector<Start> Starts() const;
  // The recorded notes of one program ("exe|note").
  std::vector<std::string> Notes(const std::string& exe) const;

private:
  TempDir m_temp;
  std::string m_path;
};

// Removes what kpIns.exe and KprtSvc.exe register (the "EXEPATH" key and the COM class).
void RemoveHelperServiceRegistration();

}  // namespace orvotest
