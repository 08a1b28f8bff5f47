#include "window/ErrorBoxes.h"

#include <cstdio>

std::string StartFailureText(DWORD error) {
  char text[64];
  std::snprintf(text, sizeof text, "CreateProcess failed (%d).\n", static_cast<int>(error));
  return text;
}

void ShowStartFailure(const std::wstring&, DWORD error) {
  ::MessageBoxA(nullptr, StartFailureText(error).c_str(), "Error", MB_OK);
}

std::wstring UninstallFailureText(const AppResult& result) {
  wchar_t message[1050];
  std::swprintf(message, 1050, L"Uninstall %ls fail! Error code = (%d, %d)", result.name.c_str(),
                static_cast<int>(result.result), static_cast<int>(result.lastError));
  return message;
}

void ShowUninstallFailure(const AppResult& result) {
  ::MessageBoxW(nullptr, UninstallFailureText(result).c_str(), L"Error", MB_OK);
}

void ShowUnprotectedDataFolder(const std::string& folder) {
  const std::string text = "The uninstaller's folder " + folder +
                           " can be changed by users other than administrators, so nothing is run from it.\n"
                           "Start Setup.exe of the Orvo Suite 3 package to repair the installation, then "
                           "uninstall again.";
  ::MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONERROR);
}
