#include "engine/RegUnInstall.h"

#include <windows.h>

#include <string>
#include <utility>

#include "engine/DataFolder.h"
#include "system/WinRegistry.h"

namespace {

const char kUninstallBase[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char kDisplayName[] = "Orvo Suite 3";
const char kPublisher[] = "Vintrex Computer Inc.";

}  // namespace

CRegUnInstall::CRegUnInstall(std::string suiteVersion) : m_suiteVersion(std::move(suiteVersion)) {
  LegacyEntryKey();
  CurrentEntryKey();
}

const std::string& CRegUnInstall::LegacyEntryKey() {
  static const std::string key = std::string(kUninstallBase) + "{D46DA5F0-25AD-4B77-98DA-6DD6AF39FBD9}";
  return key;
}

const std::string& CRegUnInstall::CurrentEntryKey() {
  static const std::string key = std::string(kUninstallBase) + "{CD36E28B-6023-469A-91E7-049A2874EC13}";
  return key;
}

std::vector<std::pair<std::string, std::string>> CRegUnInstall::EntryValues(const std::string& dataFolder,
                                                                            const std::string& version) {
  return {
      {"DisplayName", kDisplayName},
      {"UninstallString", "\"" + dataFolder + "Setup.exe\" -u"},
      {"DisplayIcon", dataFolder + "Setup.ico"},
      {"Publisher", kPublisher},
      {"DisplayVersion", version},
  };
}

std::string CRegUnInstall::QuietUninstallString(const std::string& dataFolder) {
  return "\"" + dataFolder + "Setup.exe\" -u -s";
}

std::string CRegUnInstall::ModifyPath(const std::string& dataFolder) {
  return "\"" + dataFolder + "Setup.exe\" /repair";
}

std::string CRegUnInstall::InstallDateOf(const SYSTEMTIME& date) {
  // YYYYMMDD; a part too long for its digits keeps its last ones.
  unsigned rest = date.wYear % 10000u * 10000u + date.wMonth % 100u * 100u + date.wDay % 100u;
  std::string text(8, '0');
  for (size_t i = text.size(); i-- > 0; rest /= 10) text[i] = static_cast<char>('0' + rest % 10);
  return text;
}

bool CRegUnInstall::IsRegistered() {
  rook::RegAccessor entry;
  return entry.OpenForRead(HKEY_LOCAL_MACHINE, CurrentEntryKey());
}

bool CRegUnInstall::RemoveLegacyEntry() {
  std::string name, publisher;
  {
    rook::RegAccessor legacy;
    if (!legacy.Open(HKEY_LOCAL_MACHINE, LegacyEntryKey(), false, false)) return true;
    if (!legacy.ReadString("DisplayName", name) || !legacy.ReadString("Publisher", publisher)) return true;
  }
  if (name != kDisplayName || publisher != kPublisher) return true;
  rook::RegAccessor machine;
  machine.Attach(HKEY_LOCAL_MACHINE);
  // A legacy entry that cannot be deleted must not keep the suite from registering.
  (void)machine.DeleteSubKey(LegacyEntryKey());
  machine.Flush();
  machine.Close();
  return true;
}

bool CRegUnInstall::Register(const EntryDetails& details) {
  if (!RemoveLegacyEntry()) return false;
  // An entry without the data folder would start a "Setup.exe" from wherever its caller stands.
  const std::string dataFolder = GetCommonDataFolderPath();
  if (dataFolder.empty()) return false;
  bool existed = false;
  {
    rook::RegAccessor probe;
    existed = probe.Open(HKEY_LOCAL_MACHINE, CurrentEntryKey(), false, false);
  }
  rook::RegAccessor entry;
  if (!entry.Open(HKEY_LOCAL_MACHINE, CurrentEntryKey(), true, false)) return false;
  // An entry made now but cut short would be listed without "UninstallString": the system could not
  // remove it. One that was there before keeps a complete set, partly the old values.
  auto cutShort = [&] {
    entry.Close();
    if (!existed) {
      rook::RegAccessor machine;
      machine.Attach(HKEY_LOCAL_MACHINE);
      (void)machine.DeleteSubKey(CurrentEntryKey());
      machine.Close();
    }
    return false;
  };
  for (const auto& value : EntryValues(dataFolder, m_suiteVersion)) {
    // A run that failed leaves the version of the last good one: detection rules must not see a new one.
    if (value.first == "DisplayVersion" && !details.runSucceeded) continue;
    if (!entry.WriteString(value.first, value.second)) return cutShort();
  }
  const double kb = details.sizeMb > 0 ? details.sizeMb * 1024.0 + 0.5 : 0.0;
  const bool written = entry.WriteString("QuietUninstallString", QuietUninstallString(dataFolder)) &&
                       (details.installFolder.empty() || entry.WriteString("InstallLocation", details.installFolder)) &&
                       entry.WriteDword("EstimatedSize", kb < 4294967295.0 ? static_cast<DWORD>(kb) : 0xFFFFFFFFu) &&
                       (details.installDate.empty() || entry.WriteString("InstallDate", details.installDate)) &&
                       entry.WriteString("ModifyPath", ModifyPath(dataFolder)) && entry.WriteDword("NoModify", 0) &&
                       entry.WriteDword("NoRepair", 0) &&
                       (details.urlInfoAbout.empty() || entry.WriteString("URLInfoAbout", details.urlInfoAbout));
  if (!written) return cutShort();
  entry.Flush();
  entry.Close();
  return true;
}

bool CRegUnInstall::Unregister() {
  (void)RemoveLegacyEntry();
  rook::RegAccessor machine;
  machine.Attach(HKEY_LOCAL_MACHINE);
  // A key that still holds sub-keys stays, as it would for the system's own delete.
  (void)machine.DeleteSubKey(CurrentEntryKey());
  machine.Flush();
  machine.Close();
  return true;
}
