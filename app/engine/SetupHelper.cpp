#include "engine/SetupHelper.h"

#include <windows.h>
// windows.h first

#include <memory>
#include <vector>

#include "engine/CutPoint.h"
#include "engine/DataFolder.h"
#include "engine/DriverInstallers.h"
#include "engine/FolderOperations.h"
#include "engine/InstalledState.h"
#include "engine/PackageStage.h"
#include "engine/RegUnInstall.h"
#include "engine/RestartMarker.h"
#include "engine/RestartOperations.h"
#include "engine/RunJournal.h"
#include "engine/SetupManager.h"
#include "engine/Shortcut.h"
#include "engine/SuiteKeys.h"
#include "system/FileExists.h"
#include "system/IniAccess.h"
#include "system/LogSink.h"
#include "system/PathRoot.h"
#include "system/ProgramPath.h"
#include "system/TextConv.h"
#include "system/UniqueHandle.h"
#include "system/WinRegistry.h"

namespace {

// Everything below folder (ending in a backslash): files, and folders deepest first. A link to another
// folder (a reparse point) is listed as a folder but not entered, so nothing outside is ever touched.
void CollectTree(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>& folders) {
  WIN32_FIND_DATAA data;
  const rook::ScopedFindHandle find(::FindFirstFileA((folder + "*").c_str(), &data));
  if (!find) return;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = folder + name;
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      files.push_back(path);
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      folders.push_back(path);
    } else {
      CollectTree(path + "\\", files, folders);
      folders.push_back(path);
    }
  } while (::FindNextFileA(find.Get(), &data));
}

bool IsLink(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// What a run itself leaves in the data folder, carried into the new copy: the restart marker, whose
// deletion at the restart is scheduled by its name, and the application setups' log.
const char* const kRunFiles[] = {"lock", "install.log"};

// A file of its own: no folder, no link, and no second name elsewhere (a hard link to another file would
// have the setups write, as administrator, into whatever file it shares its data with).
bool IsPlainSingleFile(const std::string& path) {
  rook::ScopedHandle file(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info = {};
  return file && ::GetFileInformationByHandle(file.Get(), &info) &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
         info.nNumberOfLinks == 1;
}

// Moves the run's files (plain files only) from one folder to another, both without a trailing backslash.
// The swap passes a cut point after each move; the next start's repair does not replace what the new
// copy already holds.
void MoveRunFiles(const std::string& from, const std::string& to, bool swapping = false, bool replace = true,
                  bool withMarker = true) {
  for (const char* name : kRunFiles) {
    if (!withMarker && std::string(name) == "lock") continue;
    const std::string source = from + "\\" + name;
    if (!IsPlainSingleFile(source)) continue;
    ::MoveFileExA(source.c_str(), (to + "\\" + name).c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (swapping) CutPoint(std::string("swap.moved:") + name);
  }
}

bool IsBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() &&
         ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(), static_cast<int>(folder.size()),
                          folder.c_str(), static_cast<int>(folder.size())) == CSTR_EQUAL;
}

// Leaves the folder to the next restart: with deleteNow, what can go now goes and only the rest waits.
// The system carries the scheduled deletions out in order, so the files come first and the folders
// bottom-up: each folder is empty by its turn.
void ScheduleForRestart(const std::string& folder, const std::string& skip, bool deleteNow) {
  // The system deletes by path at the restart, as SYSTEM: a path someone else can change by then (a folder
  // swapped for a link) would delete whatever it leads to.
  if (!IsAdministratorsOnlyPath(folder) || !IsProtectedDataFolder(folder)) {
    rook::Log("Nothing left to the next restart: not a folder only administrators can change: " + folder);
    return;
  }
  std::vector<std::string> files;
  std::vector<std::string> folders;
  CollectTree(folder, files, folders);
  std::string top = folder;
  top.pop_back();
  folders.push_back(top);
  for (const std::string& file : files) {
    if (::lstrcmpiA(file.c_str(), skip.c_str()) == 0) continue;
    if (IsLink(file)) {
      // Removing a link never touches what it leads to; left for the restart, it might be followed.
      ::DeleteFileA(file.c_str());
      continue;
    }
    if (deleteNow) {
      ::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (::DeleteFileA(file.c_str())) continue;
    }
    ::MoveFileExA(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  for (const std::string& sub : folders) {
    if (IsLink(sub)) {
      ::RemoveDirectoryA(sub.c_str());
      continue;
    }
    if (deleteNow && ::RemoveDirectoryA(sub.c_str())) continue;
    ::MoveFileExA(sub.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
}

// Whether a failed copy of package into staging (no trailing backslash), the new copy for folder, ran out of
// space: its drive has less room left than the part of the package not copied yet. The figures are the
// whole copy's against the room there is once the partial copy has gone.
std::optional<SpaceShortage> CopyShortageOf(const std::wstring& package, const std::string& staging,
                                            const std::string& folder) {
  const std::optional<uint64_t> freeMb = FreeMbOf(staging);
  if (!freeMb) return std::nullopt;
  constexpr uint64_t kMb = 0x100000;
  const uint64_t needed = FolderBytesOn(package, staging);
  const uint64_t copied = FolderBytesOn(ToWideString(staging) + L"\\", staging);
  const uint64_t missing = needed > copied ? needed - copied : 0;
  // Free space is told in whole megabytes: what is missing must fit with one to spare.
  if (missing == 0 || *freeMb * kMb >= missing + kMb) return std::nullopt;
  return SpaceShortage{rook::PathRoot(staging), "the uninstaller copy in " + folder + "\\",
                       static_cast<double>(needed) / static_cast<double>(kMb), *freeMb + copied / kMb};
}

// The data folder's parent (the vendor folder) held while the data folder is swapped, when only
// administrators can change it: between the two renames the suite's name is free there, and whoever may add
// an entry could put a link in its place, or rename the parent away. Null when it is not such a folder.
std::unique_ptr<HeldFolder> HoldSwapParent(const std::string& folder) {
  const std::string parent = folder.substr(0, folder.find_last_of('\\'));
  if (!IsAdministratorsOnlyPath(parent)) return nullptr;
  auto held = std::make_unique<HeldFolder>(parent);
  if (!held->Held()) return nullptr;
  return held;
}

}  // namespace

CSetupHelper::CSetupHelper(const std::string& packageFolder, std::string suiteVersion)
    : CSetupHelper(ToWideString(packageFolder), std::move(suiteVersion)) {}

CSetupHelper::CSetupHelper(std::wstring packageFolder, std::string suiteVersion)
    : m_RegUnInstall(std::make_unique<CRegUnInstall>(std::move(suiteVersion))),
      m_ShortCut(std::make_unique<CShortCut>()),
      m_packageFolder(std::move(packageFolder)) {}

CSetupHelper::~CSetupHelper() = default;

double CSetupHelper::InstalledSizeMb() {
  std::vector<std::string> names;
  {
    rook::RegAccessor suiteKey;
    if (!suiteKey.OpenForRead(HKEY_LOCAL_MACHINE, suite::kSuiteKey) || !suiteKey.SubKeyNames(names)) return 0;
  }
  double total = 0;
  for (const std::string& name : names) {
    std::string folder = ReadAppRegValue(name, "AppSetup");
    if (folder.empty() || ReadAppRegValue(name, "Uninstall").empty()) continue;
    if (folder.back() != '\\') folder += '\\';
    _ORVO_SUITE_APP_INFOW info = {};
    if (CSetupManager::ReadAppSetupIni(folder + "AppSetup.ini", info)) total += info.dSize;
  }
  return total;
}

bool CSetupHelper::InstallComplete(const std::string& installFolder, const std::string& dataFolder, bool runSucceeded) {
  // The entry and the uninstall shortcut start the data folder's copy: without it whole they would offer
  // an uninstaller that is not there.
  if (!CopySetupFiles(dataFolder)) {
    rook::Log(
        "Suite not registered: the data folder holds no complete uninstaller; the installed-programs "
        "entry and the Start-menu shortcuts stay as they were");
    return false;
  }
  // The helper service was registered from the staging folder, whose name is now gone: registered again
  // from the copy that stays.
  if (m_stage != nullptr && m_stage->IsUninstallerCopy()) RunServiceInstallerOf(m_stage->Root());
  CutPoint("shortcuts.before");
  m_ShortCut->CreateShortcuts(installFolder, dataFolder);
  CutPoint("shortcuts.after");
  const std::string shortcuts = CShortCut::GetShortcutFolder();
  const bool made =
      rook::FileExists(shortcuts + "Orvo Suite 3.lnk") && rook::FileExists(shortcuts + "Uninstall Orvo Suite 3.lnk");
  rook::Log((made ? "Start-menu shortcuts made in " : "Start-menu shortcuts incomplete in ") + shortcuts);
  EntryDetails details;
  details.installFolder = installFolder;
  details.sizeMb = InstalledSizeMb();
  SYSTEMTIME today;
  ::GetLocalTime(&today);
  details.installDate = CRegUnInstall::InstallDateOf(today);
  details.urlInfoAbout = ToAnsiString(ReadIniStringW(m_packageFolder + L"version.ini", L"common", L"url", L""));
  details.runSucceeded = runSucceeded;
  const bool registered = m_RegUnInstall->Register(details);
  rook::Log(registered ? "Installed-programs entry registered" : "Installed-programs entry could not be registered");
  if (!runSucceeded) rook::Log("Installed-programs entry keeps its earlier version: the run did not succeed");
  return registered;
}

void CSetupHelper::UninstallComplete(const std::string& dataFolder, const std::vector<std::string>& appNames) {
  m_ShortCut->RemoveShortcuts();
  rook::Log("Start-menu shortcuts removed");
  CutPoint("shortcuts.removed");
  rook::Log(m_RegUnInstall->Unregister() ? "Installed-programs entry removed"
                                         : "Installed-programs entry could not be removed");
  CutPoint("entry.removed");
  DeleteSuiteKey(appNames);
  rook::Log("Suite key removed, as far as it held only what the suite made");
  CutPoint("suitekey.removed");
  RemoveDataFolder(dataFolder);
  CutPoint("datafolder.removed");
}

bool CSetupHelper::CopySetupFiles(const std::string& dataFolder) {
  m_copyShortage.reset();
  std::string folder = dataFolder;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  const std::string base = GetCommonAppDataBase();
  if (folder.empty() || base.empty()) {
    rook::Log("Uninstaller copy not made: there is no data folder");
    return false;
  }
  // Run from the uninstaller copy itself (the entry's repair): it is the copy, checked as the program
  // started, and a folder holding the running program cannot be moved aside.
  const std::wstring wideFolder = ToWideString(folder) + L"\\";
  if (::CompareStringOrdinal(m_packageFolder.c_str(), static_cast<int>(m_packageFolder.size()), wideFolder.c_str(),
                             static_cast<int>(wideFolder.size()), TRUE) == CSTR_EQUAL) {
    rook::Log(L"Uninstaller copy kept: the package runs from it: " + wideFolder);
    return true;
  }
  // Built apart with the data folder's rules and put in place whole: a copy cut short never stands where
  // the uninstall entry points, and nothing anyone else left in the old folder survives. The run's staged
  // copy is that folder already; completed here, the package is copied once in all. Each step is written
  // down first, so that the next start can finish a swap that was cut short (FinishCutSwap).
  const std::string staging = folder + ".new";
  (void)WriteJournal(journal::kSwap, journal::kSwapCopying);
  std::unique_ptr<PackageStage> ownStage;
  PackageStage* stage = m_stage;
  if (stage == nullptr || stage->IsInPlace() || stage->Folder().empty()) {
    ownStage = std::make_unique<PackageStage>(m_packageFolder, staging);
    if (!ownStage->Open()) {
      ClearJournal(journal::kSwap);
      rook::Log("Uninstaller copy not made: no folder to build it in: " + staging);
      return false;
    }
    stage = ownStage.get();
  }
  // Held from the staging folder's making until it is in place: whoever may delete or rename what the
  // vendor folder holds cannot swap it for a link while we copy into it and rename it.
  HeldFolder& held = stage->Hold();
  CutPoint("copy.begun");
  const bool copied = held.Held() && stage->StageAll() && rook::FileExists(stage->Root() + L"Setup.exe");
  CutPoint("copy.copied");
  // The copy's programs are what the uninstall entry later runs as administrator: each was checked in its
  // copy, where only administrators can change it, not in the package it came from; the whole copy is
  // held to the package's list once more as it will stand.
  if (!copied || !CheckPackageTree(stage->Root())) {
    // Judged before the partial copy goes: the drive lacks room for what the copy still misses.
    m_copyShortage = CopyShortageOf(m_packageFolder, staging, folder);
    if (m_copyShortage) rook::Log(DiskFullMessage(*m_copyShortage));
    stage->Drop();
    ClearJournal(journal::kSwap);
    rook::Log(L"Uninstaller copy could not be made from " + m_packageFolder + L"; the data folder stays as it was");
    return false;
  }
  const std::unique_ptr<HeldFolder> parent = HoldSwapParent(folder);
  if (!parent) {
    held.Release();
    (void)DeleteFolder(base, staging);
    ClearJournal(journal::kSwap);
    rook::Log(
        "Uninstaller copy not put in place: the data folder's parent is not only administrators' to change, "
        "or cannot be held: " +
        folder);
    return false;
  }
  (void)WriteJournal(journal::kSwap, journal::kSwapReady);
  CutPoint("copy.checked");
  const std::string previous = folder + ".old";
  const bool hadFolder = ::GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
  HeldFolder current(folder);
  if (hadFolder && (!current.Held() || !FreeDataFolderPath(previous))) {
    // Something in it is in use: the old copy stays as a whole rather than a mixture of both.
    held.Release();
    (void)DeleteFolder(base, staging);
    ClearJournal(journal::kSwap);
    rook::Log("Uninstaller copy not put in place: the data folder is in use: " + folder);
    return false;
  }
  if (hadFolder) {
    // Between the two renames the entry's uninstaller is not there: a restart meanwhile (the power
    // switch) puts the new copy in place by itself, before anyone can start the entry.
    const bool scheduled = RenameAtRestart(staging, folder);
    if (!scheduled) rook::Log("The new uninstaller copy could not be left to the next restart: " + staging);
    // The marker moves into the new copy: its deletion at the restart must follow that rename too.
    const std::string marker = GetRestartMarkerPath();
    if (scheduled && rook::FileExists(marker)) ::MoveFileExA(marker.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    CutPoint("swap.restart-scheduled");
    if (!current.RenameTo(previous)) {
      held.Release();
      current.Release();
      if (scheduled) CancelRenameAtRestart(staging);
      (void)DeleteFolder(base, staging);
      ClearJournal(journal::kSwap);
      rook::Log("Uninstaller copy not put in place: the data folder is in use: " + folder);
      return false;
    }
    (void)WriteJournal(journal::kSwap, journal::kSwapOldMoved);
    CutPoint("swap.old-moved");
    MoveRunFiles(previous, staging, true);
  }
  if (!held.RenameTo(folder)) {
    if (hadFolder) {
      MoveRunFiles(staging, previous);
      (void)current.RenameTo(folder);
      CancelRenameAtRestart(staging);
    }
    held.Release();
    current.Release();
    (void)DeleteFolder(base, staging);
    ClearJournal(journal::kSwap);
    rook::Log("Uninstaller copy not put in place: " + staging + " could not be renamed to " + folder);
    return false;
  }
  (void)WriteJournal(journal::kSwap, journal::kSwapInPlace);
  CutPoint("swap.new-in-place");
  if (hadFolder) CancelRenameAtRestart(staging);
  held.Release();
  current.Release();
  stage->BecameUninstallerCopy(folder);
  rook::Log(L"Uninstaller copy made: " + m_packageFolder + L" to " + ToWideString(dataFolder));
  if (hadFolder && !DeleteFolder(base, previous) && rook::FolderExists(previous)) {
    ScheduleForRestart(previous + "\\", std::string(), true);
    rook::Log("The previous data folder is partly in use: the rest is left to the next restart: " + previous);
  }
  CutPoint("swap.old-deleted");
  ClearJournal(journal::kSwap);
  return true;
}

bool CSetupHelper::RestoreUninstaller(const std::string& dataFolder) {
  if (dataFolder.empty() || !CRegUnInstall::IsRegistered() || rook::FileExists(dataFolder + "Setup.exe")) return false;
  rook::Log("The installed-programs entry and the uninstall shortcut start " + dataFolder +
            "Setup.exe, which is not there (a data folder others could change was moved aside with it): this "
            "package's copy takes its place");
  return CopySetupFiles(dataFolder);
}

void CSetupHelper::FinishCutSwap() {
  const std::string step = ReadJournal(journal::kSwap);
  if (step.empty()) return;
  std::string folder = CommonDataFolderName();
  const std::string base = GetCommonAppDataBase();
  if (folder.empty() || base.empty()) return;
  folder.pop_back();
  const std::string staging = folder + ".new";
  const std::string previous = folder + ".old";
  const auto exists = [](const std::string& path) { return rook::FolderExists(path) && !IsLink(path); };
  // A marker the previous copy still holds was made before the restart that has since renamed the new
  // copy into place (the rename is no longer listed): it goes with that copy.
  const bool restarted = step != journal::kSwapCopying && !IsRenamedAtRestart(staging);
  if (step == journal::kSwapCopying) {
    // The new copy was never complete: the data folder is as it was.
    if (exists(staging)) (void)DeleteFolder(base, staging);
    rook::Log("Cut swap rolled back: the unfinished new copy " + staging + " removed; the data folder stays as it was");
  } else if (!exists(folder) && exists(staging)) {
    // Cut between the two renames: the new copy was complete and checked; it goes in place.
    if (exists(previous)) MoveRunFiles(previous, staging, false, false, !restarted);
    const bool moved = HeldFolder(staging).RenameTo(folder);
    rook::Log((moved ? "Cut swap finished: the new copy put in place: "
                     : "Cut swap: the new copy could not be put in place: ") +
              folder);
    if (!moved && exists(previous) && HeldFolder(previous).RenameTo(folder)) {
      rook::Log("Cut swap rolled back: the previous copy put back: " + folder);
    }
  } else if (!exists(folder) && exists(previous)) {
    const bool moved = HeldFolder(previous).RenameTo(folder);
    rook::Log((moved ? "Cut swap rolled back: the previous copy put back: "
                     : "Cut swap: the previous copy could not be put back: ") +
              folder);
  } else if (exists(staging)) {
    // The renames had not begun: the data folder still holds the previous copy, which stays.
    (void)DeleteFolder(base, staging);
    rook::Log("Cut swap rolled back: the new copy " + staging + " removed; the data folder stays as it was");
  }
  if (exists(folder) && exists(previous)) {
    // The new copy is in place: what the run had in the old one comes over, the rest of it goes.
    MoveRunFiles(previous, folder, false, false, !restarted);
    if (!DeleteFolder(base, previous) && rook::FolderExists(previous)) {
      ScheduleForRestart(previous + "\\", std::string(), true);
    }
    rook::Log("Cut swap finished: the previous copy removed: " + previous);
  }
  CancelRenameAtRestart(staging);
  ClearJournal(journal::kSwap);
}

void CSetupHelper::DropStaleStaging() {
  if (!ReadJournal(journal::kSwap).empty()) return;
  std::string folder = CommonDataFolderName();
  const std::string base = GetCommonAppDataBase();
  if (folder.empty() || base.empty()) return;
  folder.pop_back();
  for (const std::string& stale : {folder + ".new", folder + ".lib"}) {
    if (!rook::FolderExists(stale) || IsLink(stale)) continue;
    if (DeleteFolder(base, stale) || !rook::FolderExists(stale)) {
      rook::Log("Left by a run that did not end, removed: " + stale);
      continue;
    }
    // A program the cut run started may still run from it (its setup goes on without it).
    ScheduleForRestart(stale + "\\", std::string(), true);
    rook::Log("Left by a run that did not end, partly in use: the rest is left to the next restart: " + stale);
  }
}

void CSetupHelper::RemoveDataFolder(const std::string& dataFolder) {
  if (dataFolder.empty()) return;
  std::string folder = dataFolder;
  if (folder.back() != '\\') folder += '\\';
  // Only the suite's own folder below the common application data, reached through no link.
  const std::string base = GetCommonAppDataBase();
  if (!IsFolderBelow(base, folder)) {
    rook::Log("Data folder not removed: not a folder of ours below " + base + ": " + folder);
    return;
  }
  // Whenever deletions wait for the restart, the restart marker must stay until then too: a setup run
  // before the restart would install into the folder whose deletion is pending. The marker is left out
  // of the schedule because its own deletion was scheduled when it was made, ahead of the rest.
  if (IsBelow(GetModulePath(), folder)) {
    // The running uninstaller is this folder's copy of the setup program: it cannot delete itself, and
    // it still reads its language files for the completion popup and the restart question. The whole
    // folder goes at the restart.
    (void)CreateRestartMarker();
    ScheduleForRestart(folder, GetRestartMarkerPath(), false);
    rook::Log("Data folder left to the next restart (the running uninstaller lies in it): " + folder);
    return;
  }
  if (DeleteFolder(base, folder) || !rook::FolderExists(folder)) {
    rook::Log("Data folder removed: " + folder);
    return;
  }
  // Something in use stays (a program started from the folder). The marker went with the rest.
  (void)CreateRestartMarker();
  ScheduleForRestart(folder, GetRestartMarkerPath(), true);
  rook::Log("Data folder partly in use: the rest is left to the next restart: " + folder);
}
