#include "support/SuiteAppProcess.h"

#include "support/TestUtil.h"

namespace orvotest {

SuiteAppProcess::~SuiteAppProcess() {
  Terminate();
  if (m_process != nullptr) ::CloseHandle(m_process);
}

bool SuiteAppProcess::Start(const std::string& exe, const std::string& args) {
  std::string cmd = "\"" + exe + "\"";
  if (!args.empty()) cmd += " " + args;
  const std::string folder = exe.substr(0, exe.find_last_of('\\') + 1);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
    return false;
  }
  ::CloseHandle(pi.hThread);
  m_process = pi.hProcess;
  return true;
}

bool SuiteAppProcess::IsRunning() const {
  return m_process != nullptr && ::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

int SuiteAppProcess::WaitForExit(DWORD timeoutMs) {
  if (m_process == nullptr || ::WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  ::GetExitCodeProcess(m_process, &code);
  return static_cast<int>(code);
}

void SuiteAppProcess::Terminate() {
  if (!IsRunning()) return;
  ::TerminateProcess(m_process, 1);
  ::WaitForSingleObject(m_process, 10000);
}

bool WaitForTopWindow(const char* className, const char* title, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (::FindWindowA(className, title) != nullptr) return true;
    if (::GetTickCount() - start > timeoutMs) return false;
    ::Sleep(10);
  }
}

bool WaitForLineContaining(const std::string& file, const std::string& text, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    for (const std::string& line : ReadLines(file)) {
      if (line.find(text) != std::string::npos) return true;
    }
    if (::GetTickCount() - start > timeoutMs) return false;
    ::Sleep(10);
  }
}

ScopedEnvVar::ScopedEnvVar(const char* name, const std::string& value) : m_name(name) {
  ::SetEnvironmentVariableA(name, value.c_str());
}

ScopedEnvVar::~ScopedEnvVar() { ::SetEnvironmentVariableA(m_name.c_str(), nullptr); }

}  // namespace orvotest
