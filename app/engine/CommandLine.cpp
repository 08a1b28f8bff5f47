#include "engine/CommandLine.h"

#include <windows.h>
// windows.h first
#include <shellapi.h>

#include <cwctype>

StartSwitches ParseStartSwitches(const std::wstring& commandLine) {
  StartSwitches switches;
  int count = 0;
  // An empty text would make CommandLineToArgvW report the program's own path as the first argument.
  LPWSTR* args = ::CommandLineToArgvW(commandLine.empty() ? L"Setup.exe" : commandLine.c_str(), &count);
  if (args == nullptr) return switches;
  for (int i = 1; i < count; ++i) {
    std::wstring arg = args[i];
    for (wchar_t& c : arg) c = static_cast<wchar_t>(std::towlower(c));
    if (arg == L"-u") switches.uninstall = true;
    if (arg == L"-s") switches.silent = true;
    if (arg == L"-a") switches.selectAll = true;
  }
  ::LocalFree(args);
  return switches;
}

StartSwitches ReadStartSwitches() { return ParseStartSwitches(::GetCommandLineW()); }
