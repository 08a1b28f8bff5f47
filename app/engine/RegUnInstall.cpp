#include "engine/RegUnInstall.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/CutPoint.h"
#include "engine/DataFolder.h"
#include "engine/RunJournal.h"
#include "system/LogSink.h"
#include "system/TextConv.h"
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

namespace {

// The key's name below the installed-programs base key.
std::string NameOf(const std::string& key) { return key.substr(key.find_last_of('\\') + 1); }

// Every value of from (none of its sub-keys) into to: what an earlier entry held beside the suite's own
// values stays. skipName leaves the display name out, which lists the key.
void CopyValues(HKEY from, HKEY to, bool skipName) {
  for (DWORD index = 0;; ++index) {
    char name[16384];
    DWORD nameChars = sizeof name;
    DWORD type = 0;
    DWORD bytes = 0;
    if (::RegEnumValueA(from, index, name, &nameChars, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return;
    std::vector<BYTE> data(bytes + 2, 0);
    nameChars = sizeof name;
    if (::RegEnumValueA(from, index, name, &nameChars, nullptr, &type, data.data(), &bytes) != ERROR_SUCCESS) return;
    if (skipName && ::lstrcmpiA(name, "DisplayName") == 0) continue;
    ::RegSetValueExA(to, name, 0, type, data.data(), bytes);
  }
}

}  // namespace

const std::string& CRegUnInstall::StagingEntryKey() {
  static const std::string key = CurrentEntryKey() + ".new";
  return key;
}

bool CRegUnInstall::Register(const EntryDetails& details) {
  if (!RemoveLegacyEntry()) return false;
  // An entry without the data folder would start a "Setup.exe" from wherever its caller stands.
  const std::string dataFolder = GetCommonDataFolderPath();
  if (dataFolder.empty()) return false;
  // Built whole under a name of its own and renamed into place (PutStagedEntryInPlace): a reader sees the
  // earlier entry, or for a moment none, or the new one complete, never a part of one. Each step is
  // written down first, so that the next start finishes or drops an entry a cut left (FinishCutRegister).
  rook::RegAccessor machine;
  machine.Attach(HKEY_LOCAL_MACHINE);
  (void)machine.DeleteSubKeyTree(StagingEntryKey());
  (void)WriteJournal(journal::kEntry, journal::kEntryWriting);
  const auto dropStaged = [&] {
    (void)machine.DeleteSubKeyTree(StagingEntryKey());
    ClearJournal(journal::kEntry);
    return false;
  };
  {
    rook::RegAccessor entry;
    if (!entry.Open(HKEY_LOCAL_MACHINE, StagingEntryKey(), true, false)) return dropStaged();
    {
      rook::RegAccessor earlier;
      if (earlier.OpenForRead(HKEY_LOCAL_MACHINE, CurrentEntryKey())) CopyValues(earlier.Get(), entry.Get(), true);
    }
    // Without its display name the key is listed nowhere until it is complete: the name comes last.
    const auto text = [&](const std::string& name, const std::string& value) {
      const bool written = entry.WriteString(name, value);
      CutPoint("entry.value:" + name);
      return written;
    };
    const auto number = [&](const std::string& name, DWORD value) {
      const bool written = entry.WriteDword(name, value);
      CutPoint("entry.value:" + name);
      return written;
    };
    for (const auto& value : EntryValues(dataFolder, m_suiteVersion)) {
      if (value.first == "DisplayName") continue;
      // A run that failed leaves the version of the last good one: detection rules must not see a new one.
      if (value.first == "DisplayVersion" && !details.runSucceeded) continue;
      if (!text(value.first, value.second)) return dropStaged();
    }
    const double kb = details.sizeMb > 0 ? details.sizeMb * 1024.0 + 0.5 : 0.0;
    const bool written = text("QuietUninstallString", QuietUninstallString(dataFolder)) &&
                         (details.installFolder.empty() || text("InstallLocation", details.installFolder)) &&
                         number("EstimatedSize", kb < 4294967295.0 ? static_cast<DWORD>(kb) : 0xFFFFFFFFu) &&
                         (details.installDate.empty() || text("InstallDate", details.installDate)) &&
                         text("ModifyPath", ModifyPath(dataFolder)) && number("NoModify", 0) && number("NoRepair", 0) &&
                         (details.urlInfoAbout.empty() || text("URLInfoAbout", details.urlInfoAbout));
    if (!written) return dropStaged();
    entry.Flush();
  }
  (void)WriteJournal(journal::kEntry, journal::kEntryWritten);
  CutPoint("entry.written");
  return PutStagedEntryInPlace();
}

bool CRegUnInstall::PutStagedEntryInPlace() {
  rook::RegAccessor machine;
  machine.Attach(HKEY_LOCAL_MACHINE);
  // The rename needs the name free: the earlier entry goes first.
  (void)machine.DeleteSubKeyTree(CurrentEntryKey());
  CutPoint("entry.old-removed");
  bool named = false;
  {
    rook::RegAccessor entry;
    named = entry.Open(HKEY_LOCAL_MACHINE, StagingEntryKey(), false, false) &&
            entry.WriteString("DisplayName", kDisplayName);
    entry.Flush();
  }
  CutPoint("entry.named");
  rook::RegAccessor base;
  const std::wstring from = ToWideString(NameOf(StagingEntryKey()));
  const std::wstring to = ToWideString(NameOf(CurrentEntryKey()));
  const bool renamed = named && base.Open(HKEY_LOCAL_MACHINE, kUninstallBase, false, false) &&
                       ::RegRenameKey(base.Get(), from.c_str(), to.c_str()) == ERROR_SUCCESS;
  if (renamed) base.Flush();
  CutPoint("entry.in-place");
  bool inPlace = renamed;
  if (!renamed && named) {
    // A system without the rename: the values are copied over, as entries were written before.
    rook::RegAccessor staged;
    rook::RegAccessor current;
    inPlace = staged.OpenForRead(HKEY_LOCAL_MACHINE, StagingEntryKey()) &&
              current.Open(HKEY_LOCAL_MACHINE, CurrentEntryKey(), true, false);
    if (inPlace) CopyValues(staged.Get(), current.Get(), false);
    rook::Log(inPlace ? "Installed-programs entry copied into place: it could not be renamed"
                      : "Installed-programs entry could not be put in place");
  }
  if (!renamed) (void)machine.DeleteSubKeyTree(StagingEntryKey());
  ClearJournal(journal::kEntry);
  return inPlace;
}

bool CRegUnInstall::FinishCutRegister() {
  const std::string step = ReadJournal(journal::kEntry);
  if (step.empty()) return false;
  rook::RegAccessor staged;
  const bool hasStaged = staged.OpenForRead(HKEY_LOCAL_MACHINE, StagingEntryKey());
  staged.Close();
  if (step == journal::kEntryWritten && hasStaged) {
    const bool done = PutStagedEntryInPlace();
    rook::Log(done ? "Cut entry finished: the complete new entry put in place"
                   : "Cut entry: the new entry could not be put in place");
    return done;
  }
  rook::RegAccessor machine;
  machine.Attach(HKEY_LOCAL_MACHINE);
  (void)machine.DeleteSubKeyTree(StagingEntryKey());
  ClearJournal(journal::kEntry);
  if (hasStaged) rook::Log("Cut entry dropped: its values were not all written; the entry stays as it was");
  return false;
}

bool CRegUnInstall::Unregister() {
  (void)RemoveLegacyEntry();
  rook::RegAccessor machine;
  machine.Attach(HKEY_LOCAL_MACHINE);
  // A key that still holds sub-keys stays, as it would for the system's own delete.
  (void)machine.DeleteSubKey(CurrentEntryKey());
  // What a cut registration left under its own name.
  (void)machine.DeleteSubKeyTree(StagingEntryKey());
  machine.Flush();
  machine.Close();
  return true;
}
