#include "engine/InstallFolder.h"

#include <windows.h>

#include "engine/DataFolder.h"
#include "system/LogSink.h"
#include "system/TextConv.h"

namespace {

// "C:\": the root of a drive-letter path; empty for anything else (a share, a device path, a relative path).
std::wstring DriveRoot(const std::wstring& folder) {
  if (folder.size() < 3 || folder[1] != L':' || folder[2] != L'\\') return {};
  const wchar_t letter = folder[0];
  if (!((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z'))) return {};
  return folder.substr(0, 3);
}

// Why a level with these rules is no place to install into or below; null when it is one. last: the install
// folder itself, which must be administrators' alone.
const char* LevelFault(FolderRules rules, bool last) {
  switch (rules) {
    case FolderRules::kAdministratorsOnly:
      return nullptr;
    case FolderRules::kOthersMayAdd:
      return last ? "lets others than administrators add or change entries in it" : nullptr;
    case FolderRules::kOthersMayReplace:
      return "lets others than administrators rename or delete it or what it holds";
    case FolderRules::kOthersMayRule:
      return "lets others than administrators change its rules or its owner";
    case FolderRules::kMissing:
    case FolderRules::kNotOurs:
      break;
  }
  return "is a link, cannot be examined, or is owned by someone other than Administrators, SYSTEM or "
         "TrustedInstaller";
}

bool IsVendorFolder(const std::wstring& level) {
  const size_t name = level.find_last_of(L'\\') + 1;
  return ::CompareStringOrdinal(level.c_str() + name, -1, L"VINTRAL", -1, TRUE) == CSTR_EQUAL;
}

// Makes one level of the install folder ready: made when missing, judged when there.
InstallFolderState PrepareLevel(const std::wstring& level, bool last) {
  const std::string name = ToAnsiString(level);
  const DWORD found = ::GetFileAttributesW(level.c_str());
  if (found != INVALID_FILE_ATTRIBUTES && !(found & FILE_ATTRIBUTE_DIRECTORY)) {
    rook::Log("Install folder could not be made, a file stands in its way: " + name);
    return InstallFolderState::kNotMade;
  }
  if (found == INVALID_FILE_ATTRIBUTES) {
    if (CreateAdministratorsFolder(name)) {
      rook::Log(L"Install folder level made, changed by administrators only: " + level);
      return InstallFolderState::kReady;
    }
    // Made by someone else since the look: judged as any level that was there.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      rook::Log("Install folder could not be made (system error " + std::to_string(::GetLastError()) + "): " + name);
      return InstallFolderState::kNotMade;
    }
  }
  FolderRules rules = JudgeFolderRules(name);
  // The vendor's folder is where the suite's is made: nobody else may add an entry there either.
  const bool vendor = IsVendorFolder(level);
  if (vendor && LevelFault(rules, true) != nullptr && rules != FolderRules::kNotOurs) {
    // Made by an administrator: kept with what it holds (other products' folders), its own rules reset.
    const bool reset = ResetFolderRules(name);
    rules = JudgeFolderRules(name);
    const char* what = reset ? "Vendor folder let others than administrators change it: its own rules reset: "
                             : "Vendor folder's rules could not be reset: ";
    rook::Log(what + name);
  }
  const char* fault = LevelFault(rules, last || vendor);
  if (fault == nullptr) return InstallFolderState::kReady;
  rook::Log("Install folder refused: " + name + " " + fault +
            ", so the suite's programs, which administrators and services run, could be replaced there. Choose a "
            "folder the setup makes itself (a new one in Program Files or directly on a local drive), or give this "
            "one to administrators alone");
  return InstallFolderState::kNotSafe;
}

}  // namespace

bool IsNetworkOrRemovable(const std::string& folder) {
  const std::wstring root = DriveRoot(ToWideString(folder));
  // A share (\\server\share), a device path or a relative path: nothing says it is a local disk.
  if (root.empty()) return true;
  const UINT type = ::GetDriveTypeW(root.c_str());
  return type != DRIVE_FIXED && type != DRIVE_RAMDISK;
}

InstallFolderState PrepareInstallFolder(const std::string& folder) {
  if (IsNetworkOrRemovable(folder)) {
    rook::Log("Install folder refused, it is not on a local fixed disk: " + folder);
    return InstallFolderState::kNotLocal;
  }
  // Each level below the drive root, top down.
  const std::wstring path = ToWideString(folder);
  for (size_t end = path.find(L'\\', 3); end != std::wstring::npos || path.size() > 3;
       end = path.find(L'\\', end + 1)) {
    const std::wstring level = end == std::wstring::npos ? path : path.substr(0, end);
    const bool last = end == std::wstring::npos || end + 1 >= path.size();
    const InstallFolderState state = PrepareLevel(level, last);
    if (state != InstallFolderState::kReady) return state;
    if (last) break;
  }
  return InstallFolderState::kReady;
}
