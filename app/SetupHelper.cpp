/*
 * Runs the closing steps of an install or uninstall. Installing copies the package folder's
 * contents into the data folder, then creates the shortcuts and registers the uninstaller;
 * uninstalling removes shortcuts, registration, suite key and data folder, in that order.
 */
#include "SetupHelper.h"

#include "Common.h"
#include "InstalledState.h"
#include "RegUnInstall.h"
#include "Shortcut.h"
#include "system/TextConv.h"

CSetupHelper::CSetupHelper() : CSetupHelper(GetFolderOfPath(GetModulePath())) {}

CSetupHelper::CSetupHelper(std::string packageFolder)
    : m_RegUnInstall(std::make_unique<CRegUnInstall>()),
      m_ShortCut(std::make_unique<CShortCut>()),
      m_packageFolder(std::move(packageFolder)) {}

// Defined here because the unique_ptr members need their complete types to delete them.
CSetupHelper::~CSetupHelper() = default;

void CSetupHelper::InstallComplete(const std::string& installFolder, const std::string& dataFolder) {
  CopySetupFiles(dataFolder);
  m_ShortCut->CreateShortcuts(installFolder, dataFolder);
  m_RegUnInstall->Register();
}

void CSetupHelper::UninstallComplete(const std::string& dataFolder) {
  m_ShortCut->RemoveShortcuts();
  m_RegUnInstall->Unregister();
  DeleteSuiteKey();
  RemoveDataFolder(dataFolder);
}

void CSetupHelper::CopySetupFiles(const std::string& dataFolder) { CopyFolderContents(m_packageFolder, dataFolder); }

void CSetupHelper::RemoveDataFolder(const std::string& dataFolder) { DeleteFolder(dataFolder); }
