#pragma once
// The setup engine: the suite applications found in the package (or, in uninstall mode, in the suite's
// registry key), the central application's slot apart from them, the install root, and the operation that
// runs one application's setup program.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/AppInfo.h"
#include "engine/SetupOperation.h"

class PackageStage;

class CSetupManager : public BasicSetupOperation {
public:
  // The package beside the running program (install mode) or the installed suite (uninstall mode, -u);
  // see IsLoaded.
  // Given a stage, the support libraries load and the setup programs start from the staged copy of the
  // package.
  explicit CSetupManager(bool uninstallMode, PackageStage* stage = nullptr);
  // The same engine on a given package root (ending in a backslash).
  CSetupManager(const std::string& packageRoot, bool uninstallMode);
  CSetupManager(const std::wstring& packageRoot, bool uninstallMode, PackageStage* stage = nullptr);
  ~CSetupManager() override;
  CSetupManager(const CSetupManager&) = delete;
  CSetupManager& operator=(const CSetupManager&) = delete;

  // Install mode: target = szSetupPath. Uninstall mode: target = szName (SetupResult values).
  [[nodiscard]] SetupResult Execute(const std::wstring& target, bool removeAll) override;

  uint32_t GetAppCount() const;
  // Every record, in list order.
  const std::vector<_ORVO_SUITE_APP_INFOW>& AppRecords() const { return m_apps; }
  // 0 <= index < GetAppCount(); index equals the row of the application list.
  _ORVO_SUITE_APP_INFOW GetAppInfo(int32_t index) const;
  // Its szSetupPath is empty when there is no central application to install (IsKeystoneToInstall).
  _ORVO_SUITE_APP_INFOW GetKeystoneInfo() const;

  std::string GetRootPath() const;
  void SetRootPath(const std::string& path);
  // The root came from the registry: the user may not choose another.
  bool IsRootPathFixed() const;
  bool IsUninstallMode() const { return m_bUninstallMode; }
  // False only in uninstall mode when the suite key could not be opened (the suite is not installed):
  // the caller tells the user and goes no further.
  [[nodiscard]] bool IsLoaded() const { return m_bLoaded; }
  // Uninstall mode: how many sub-keys of the suite key name an installed application, the central one
  // included ("AppSetup" and "Uninstall" both set), whether or not its description could be read. None
  // means the suite is not installed: the suite key alone is made by every start. 0 in install mode.
  [[nodiscard]] int RegisteredAppCount() const { return m_registeredApps; }

  // Copies the application's package "Setup.ini" over the InstallShield information of the suite.
  void CopySetupIni(int32_t index);

  // Fills info from a description file AppSetup.ini (info is expected zero-filled); false when the file
  // does not exist.
  [[nodiscard]] static bool ReadAppSetupIni(const std::string& path, _ORVO_SUITE_APP_INFOW& info);
  [[nodiscard]] static bool ReadAppSetupIni(const std::wstring& path, _ORVO_SUITE_APP_INFOW& info);

private:
  void Init(const std::wstring& packageRoot);
  void ScanPackage(const std::wstring& root);
  [[nodiscard]] bool LoadInstalledApps();

  _ORVO_SUITE_APP_INFOW m_keystone;
  std::vector<_ORVO_SUITE_APP_INFOW> m_apps;
  std::unique_ptr<BasicSetupOperation> m_operation;
  bool m_bUninstallMode = false;
  std::string m_rootPath;
  bool m_bRootFromRegistry = false;
  bool m_bLoaded = true;
  int m_registeredApps = 0;
  PackageStage* m_stage = nullptr;
};
