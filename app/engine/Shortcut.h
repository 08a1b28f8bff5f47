#pragma once
// The suite's two Start-menu shortcuts in the all-users Programs folder.

#include <string>

class CShortCut {
public:
  // "Orvo Suite 3.lnk" to the suite's main program and "Uninstall Orvo Suite 3.lnk" to the uninstaller
  // copy in the data folder (both folders end in a backslash).
  void CreateShortcuts(const std::string& installFolder, const std::string& dataFolder);
  // Deletes the two shortcuts, then the shortcut folder and the vendor folder above it, each only when
  // nothing else is left there.
  void RemoveShortcuts();
  // Saves a shell link to target (icon: the target's first) at linkPath; failures are not reported.
  void CreateLink(const std::string& linkPath, const std::string& target, const std::string& description,
                  const std::string& arguments);

  // All-users Programs + "VINTRAL\Orvo Suite 3\", every level created when missing.
  static std::string GetShortcutFolder();
};
