#pragma once
// A substitute program started by a test and owned by it: whatever happens in the test, the process is
// ended when the owner goes out of scope.

#include <windows.h>

#include <string>

#include "system/UniqueHandle.h"

namespace orvotest {

class SuiteAppProcess {
public:
  SuiteAppProcess() = default;
  ~SuiteAppProcess();
  SuiteAppProcess(const SuiteAppProcess&) = delete;
  SuiteAppProcess& operator=(const SuiteAppProcess&) = delete;

  // Starts exe (its folder as the working folder) with args; false when it could not start.
  bool Start(const std::string& exe, const std::string& args);
  // The same with its first thread suspended, before any of its code ran; Resume lets it run.
  bool StartSuspended(const std::string& exe, const std::string& args);
  bool Resume();
  HANDLE Handle() const { return m_process.Get(); }
  bool IsRunning() const;
  // Waits up to timeoutMs for the end; the exit code, or -1 while it still runs.
  int WaitForExit(DWORD timeoutMs);
  void Terminate();

private:
  rook::ScopedHandle m_process;
  rook::ScopedHandle m_thread;  // while suspended
};

// Polls for a top-level window up to timeoutMs; true once it exists.
bool WaitForTopWindow(const char* className, const char* title, DWORD timeoutMs = 20000);
// Polls a text file up to timeoutMs; true once a line contains the text.
bool WaitForLineContaining(const std::string& file, const std::string& text, DWORD timeoutMs = 20000);

// Sets an environment variable for the scope (inherited by programs started meanwhile), then removes it.
class ScopedEnvVar {
public:
  ScopedEnvVar(const char* name, const std::string& value);
  ~ScopedEnvVar();
  ScopedEnvVar(const ScopedEnvVar&) = delete;
  ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

private:
  std::string m_name;
};

}  // namespace orvotest
