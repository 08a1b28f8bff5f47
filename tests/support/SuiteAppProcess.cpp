/*
 * Starts a program, follows it through its process handle and ends it with its owner, next to
 * polling helpers for windows and text files and a scoped environment variable. The handle stays
 * open after the process ends, which keeps the exit code readable.
 */
#include "support/SuiteAppProcess.h"

#include "support/TestUtil.h"
#include "support/WindowProbe.h"

namespace orvotest {

SuiteAppProcess::~SuiteAppProcess() { Terminate(); }

bool SuiteAppProcess::Start(const std::string& exe, const std::string& args) {
  m_process = StartProgram(exe, args);
  return static_cast<bool>(m_process);
}

bool SuiteAppProcess::IsRunning() const {
  // A wait of zero only asks for the state: a timeout means the process still runs.
  return m_process && ::WaitForSingleObject(m_process.Get(), 0) == WAIT_TIMEOUT;
}

int SuiteAppProcess::WaitForExit(DWORD timeoutMs) {
  // Also -1 when nothing was started.
  if (!m_process || ::WaitForSingleObject(m_process.Get(), timeoutMs) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  ::GetExitCodeProcess(m_process.Get(), &code);
  return static_cast<int>(code);
}

// TerminateProcess only begins the end, so the wait lets the process go before its files are
// touched.
void SuiteAppProcess::Terminate() {
  if (!IsRunning()) return;
  ::TerminateProcess(m_process.Get(), 1);
  ::WaitForSingleObject(m_process.Get(), 10000);
}

bool WaitForTopWindow(const char* className, const char* title, DWORD timeoutMs) {
  return WaitUntil([&] { return ::FindWindowA(className, title) != nullptr; }, timeoutMs);
}

bool WaitForLineContaining(const std::string& file, const std::string& text, DWORD timeoutMs) {
  return WaitUntil(
      [&] {
        // The file is read anew on each poll, so lines written before the call count too.
        for (const std::string& line : ReadLines(file)) {
          if (line.find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeoutMs);
}

ScopedEnvVar::ScopedEnvVar(const char* name, const std::string& value) : m_name(name) {
  ::SetEnvironmentVariableA(name, value.c_str());
}

ScopedEnvVar::~ScopedEnvVar() { ::SetEnvironmentVariableA(m_name.c_str(), nullptr); }

}  // namespace orvotest
