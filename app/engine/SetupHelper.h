#pragma once
// After a run: the uninstaller copy in the data folder, the Start-menu shortcuts and the installed-programs
// entry, or their removal.

#include <memory>
#include <string>
#include <vector>

class CRegUnInstall;
class CShortCut;

class CSetupHelper {
public:
  // packageFolder: what the data folder receives (the running program's folder, ending in a backslash);
  // suiteVersion: the version the installed-programs entry shows.
  CSetupHelper(std::string packageFolder, std::string suiteVersion);
  // The same with the package folder named in full (outside the ANSI code page too).
  CSetupHelper(std::wstring packageFolder, std::string suiteVersion);
  ~CSetupHelper();
  CSetupHelper(const CSetupHelper&) = delete;
  CSetupHelper& operator=(const CSetupHelper&) = delete;

  // Both folders end in a backslash. Every step runs whatever the previous one gave.
  void InstallComplete(const std::string& installFolder, const std::string& dataFolder);
  // appNames: the applications the run knows (their sub-keys of the suite key go, nothing else).
  void UninstallComplete(const std::string& dataFolder, const std::vector<std::string>& appNames = {});

private:
  void CopySetupFiles(const std::string& dataFolder);
  void RemoveDataFolder(const std::string& dataFolder);

  std::unique_ptr<CRegUnInstall> m_RegUnInstall;
  std::unique_ptr<CShortCut> m_ShortCut;
  std::wstring m_packageFolder;
};
