#include "support/SuiteAppProcess.h"

#include "support/TestUtil.h"
#include "support/WindowProbe.h"

namespace orvotest {

SuiteAppProcess::~SuiteAppProcess() { Terminate(); }

bool SuiteAppProcess::Start(const std::string& exe, const std::string& args) {
  m_process = StartProgram(exe, args);
  return static_cast<bool>(m_process);
}

bool SuiteAppProcess::StartSuspended(const std::string& exe, const std::string& args) {
  std::string cmd = "\"" + exe + "\" " + args;
  const std::string folder = exe.substr(0, exe.find_last_of('\\') + 1);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
    return false;
  }
  m_process.Reset(pi.hProcess);
  m_thread.Reset(pi.hThread);
  return true;
}

bool SuiteAppProcess::Resume() {
  const bool resumed = m_thread && ::ResumeThread(m_thread.Get()) != static_cast<DWORD>(-1);
  m_thread.Reset();
  return resumed;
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
