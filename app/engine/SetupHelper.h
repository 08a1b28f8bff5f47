#pragma once
// After a run: the uninstaller copy in the data folder, the Start-menu shortcuts and the installed-programs
// entry, or their removal.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/DiskSpace.h"

class CRegUnInstall;
class CShortCut;
class PackageStage;

class CSetupHelper {
public:
  // packageFolder: what the data folder receives (the running program's folder, ending in a backslash);
  // suiteVersion: the version the installed-programs entry shows.
  CSetupHelper(const std::string& packageFolder, std::string suiteVersion);
  // The same with the package folder named in full (outside the ANSI code page too).
  CSetupHelper(std::wstring packageFolder, std::string suiteVersion);
  ~CSetupHelper();
  CSetupHelper(const CSetupHelper&) = delete;
  CSetupHelper& operator=(const CSetupHelper&) = delete;

  // Both folders end in a backslash. The shortcuts and the installed-programs entry are written only once
  // the data folder holds the complete new copy of the package; otherwise they stay as they were. True
  // when the copy is in place and the entry written. The entry shows the suite's new version only when
  // runSucceeded.
  [[nodiscard]] bool InstallComplete(const std::string& installFolder, const std::string& dataFolder,
                                     bool runSucceeded = true);
  // When the suite is registered but the data folder holds no uninstaller (the first start after an earlier
  // version, whose folder was moved aside), makes the copy there as InstallComplete does, so that the entry
  // and the uninstall shortcut start a checked uninstaller again; true when it made one.
  [[nodiscard]] bool RestoreUninstaller(const std::string& dataFolder);
  // appNames: the applications the run knows (their sub-keys of the suite key go, nothing else).
  void UninstallComplete(const std::string& dataFolder, const std::vector<std::string>& appNames = {});

  // The next start's repair of a swap of the uninstaller copy that was cut short (its journal says how far
  // it got): finished when the new copy was complete, rolled back otherwise, the leftovers removed.
  static void FinishCutSwap();
  // Deletes what a run that did not end staged beside the data folder (its staging folder and the folder
  // of the libraries it kept loaded): with the setup program's guards held no other run uses them, and a
  // swap cut short has been finished or rolled back before.
  static void DropStaleStaging();

  // The sizes (MB) of the applications the suite key holds as installed, the central one included, as their
  // installed descriptions give them.
  static double InstalledSizeMb();

  // The run's staged copy of the package: the uninstaller copy is that copy, completed, and the helper
  // service is registered again from it once it is in place. Without one the copy is made whole at the end.
  void SetStage(PackageStage* stage) { m_stage = stage; }

  // What the data folder receives, ending in a backslash.
  [[nodiscard]] const std::wstring& PackageFolder() const { return m_packageFolder; }
  // Set when the last InstallComplete's copy ran out of space on the data folder's drive.
  [[nodiscard]] const std::optional<SpaceShortage>& CopyShortage() const { return m_copyShortage; }

private:
  // True when the data folder holds the complete new copy.
  [[nodiscard]] bool CopySetupFiles(const std::string& dataFolder);
  void RemoveDataFolder(const std::string& dataFolder);

  std::unique_ptr<CRegUnInstall> m_RegUnInstall;
  std::unique_ptr<CShortCut> m_ShortCut;
  std::wstring m_packageFolder;
  std::optional<SpaceShortage> m_copyShortage;
  PackageStage* m_stage = nullptr;
};
