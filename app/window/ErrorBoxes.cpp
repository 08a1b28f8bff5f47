#include "window/ErrorBoxes.h"

std::string StartFailureText(DWORD error) {
  return "CreateProcess failed (" + std::to_string(static_cast<int>(error)) + ").\n";
}

void ShowStartFailure(const std::wstring&, DWORD error) {
  ::MessageBoxA(nullptr, StartFailureText(error).c_str(), "Error", MB_OK);
}

std::string NoDataFolderText(const std::string& folder) {
  return "Setup cannot make or open its data folder " + folder + ". Nothing was changed.";
}

// A non-null owner is disabled while the box is open; the main form's constructor passes null.
void ShowNoDataFolder(HWND owner, const std::string& folder) {
  ::MessageBoxA(owner, NoDataFolderText(folder).c_str(), "Error", MB_OK | MB_ICONERROR);
}

void ShowUnprotectedDataFolder(const std::string& folder) {
  const std::string text = "The uninstaller's folder " + folder +
                           " can be changed by users other than administrators, so nothing is run from it.\n"
                           "Start Setup.exe of the Orvo Suite 3 package to repair the installation, then "
                           "uninstall again.";
  ::MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONERROR);
}

// Wide text keeps path characters that the ANSI code page lacks. The reason should come without a
// full stop, as one is added after it.
void ShowPackageRefusal(const std::wstring& path, const std::wstring& reason) {
  const std::wstring text =
      L"Setup did not run " + path + L": " + reason +
      L".\nSetup runs and loads only files signed with the same certificate as Setup.exe itself. Get the "
      L"Orvo Suite 3 package again from Vintral and start its Setup.exe.";
  ::MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
}
