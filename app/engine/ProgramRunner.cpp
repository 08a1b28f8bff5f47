#include "engine/ProgramRunner.h"

#include <utility>
#include <vector>

#include "engine/PackageFile.h"
#include "system/Clock.h"
#include "system/LogSink.h"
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
  rook::Log(L"Starting " + commandLine + L" (working folder " + folder + L")");
  // Held from its check until the system has opened it to start it: what runs is what was checked.
  HeldPackageFile program(path);
  if (program.Refused()) return;  // logged and told already
  // The child's working folder is given to it alone: this process's current folder stays where it was.
  if (!program.Usable() || !::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                             folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    const DWORD error = program.Usable() ? ::GetLastError() : program.Error();
    rook::Trace("Failed to start %ls (%lu)", path.c_str(), error);
    rook::Log(L"Could not be started (system error " + std::to_wstring(error) + L"): " + path);
    if (g_startFailureHandler != nullptr) g_startFailureHandler(path, error);
    return;
  }
  program.Release();
  rook::ScopedHandle process(info.hProcess);
  rook::ScopedHandle thread(info.hThread);
  rook::GetClock().Sleep(200);
  if (wait) {
    rook::GetClock().Wait(process.Get(), INFINITE);
    DWORD exitCode = 0;
    // Told, not judged: the installers' exit codes mean nothing to the start-up.
    if (::GetExitCodeProcess(process.Get(), &exitCode)) {
      rook::Log(L"Ended with exit code " + std::to_wstring(exitCode) + L": " + path);
    }
  } else {
    rook::Log(L"Started, not waited for: " + path);
  }
}
