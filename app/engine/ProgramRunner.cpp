#include "engine/ProgramRunner.h"

#include <utility>
#include <vector>

#include "system/Clock.h"
#include "system/Trace.h"
#include "system/UniqueHandle.h"

namespace {

StartFailureHandler g_startFailureHandler = nullptr;

}  // namespace

StartFailureHandler SetStartFailureHandler(StartFailureHandler handler) {
  return std::exchange(g_startFailureHandler, handler);
}

void RunProgram(const std::wstring& path, const std::wstring& params, bool wait, bool show) {
  // Wide process functions: neither a 259-character limit on the command line nor characters outside
  // the ANSI code page in the package folder make the start fail.
  std::wstring commandLine = L"\"" + path + L"\" " + params;
  const size_t slash = path.find_last_of(L'\\');
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show ? SW_SHOWNORMAL : SW_HIDE);
  PROCESS_INFORMATION info = {};
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  // The child's working folder is given to it alone: this process's current folder stays where it was.
  if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    const DWORD error = ::GetLastError();
    rook::Trace("Failed to start %ls (%lu)", path.c_str(), error);
    if (g_startFailureHandler != nullptr) g_startFailureHandler(path, error);
    return;
  }
  rook::ScopedHandle process(info.hProcess);
  rook::ScopedHandle thread(info.hThread);
  rook::GetClock().Sleep(200);
  if (wait) {
    rook::GetClock().Wait(process.Get(), INFINITE);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.Get(), &exitCode);
  }
}
