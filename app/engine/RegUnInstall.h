#pragma once
// The suite's entry in the system's list of installed programs (HKLM, the process's default view).

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// What deployment tools and "Apps & Features" read beside the entry's first values.
struct EntryDetails {
  std::string installFolder;  // "InstallLocation"; not written when empty
  double sizeMb = 0;          // "EstimatedSize", written in KB
  std::string installDate;    // "InstallDate", yyyyMMdd
  std::string urlInfoAbout;   // "URLInfoAbout"; not written when empty
  bool runSucceeded = true;   // only then "DisplayVersion" becomes the suite's version
};

class CRegUnInstall {
public:
  // suiteVersion: what the entry shows as the suite's version (version.ini's "version").
  explicit CRegUnInstall(std::string suiteVersion);

  // Removes the legacy entry when it is the suite's own, then writes the current entry whole: its values
  // (beside what an earlier entry held) under a key of their own, which then replaces the earlier entry;
  // false when the key cannot be opened or a write fails, and then the earlier entry stays as it was.
  [[nodiscard]] bool Register(const EntryDetails& details = {});
  // The next start's repair of a registration that was cut short (its journal says how far it got): an
  // entry whose values were all written is put in place, one cut short dropped. True when it put one in place.
  static bool FinishCutRegister();
  // Removes the legacy entry (when ours) and the current entry.
  [[nodiscard]] bool Unregister();
  // Deletes the legacy entry only when its display name and publisher are the suite's.
  [[nodiscard]] bool RemoveLegacyEntry();
  // Whether the current entry is there: the suite is registered, whatever its applications are.
  [[nodiscard]] static bool IsRegistered();

  // The current entry's values, name and data, in the order they are written.
  static std::vector<std::pair<std::string, std::string>> EntryValues(const std::string& dataFolder,
                                                                      const std::string& version);

  // The command that removes everything with no window: the uninstaller, quoted, and its silent switches.
  static std::string QuietUninstallString(const std::string& dataFolder);
  // The command the entry's Change (Modify) starts: the uninstaller in its repair window. winget's repair
  // refuses an entry with NoModify or NoRepair set, so both are 0 beside it.
  static std::string ModifyPath(const std::string& dataFolder);
  // yyyyMMdd of a date.
  static std::string InstallDateOf(const SYSTEMTIME& date);

  static const std::string& LegacyEntryKey();
  static const std::string& CurrentEntryKey();
  // Where the entry is written before it is renamed into place.
  static const std::string& StagingEntryKey();

private:
  // The written entry renamed into the current entry's place; true when it is there.
  static bool PutStagedEntryInPlace();

  std::string m_suiteVersion;
};
