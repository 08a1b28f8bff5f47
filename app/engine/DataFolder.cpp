#include "engine/DataFolder.h"

#include <windows.h>
// windows.h first
#include <accctrl.h>
#include <aclapi.h>
#include <shlobj.h>

#include <utility>
#include <vector>

#include "engine/DataFolderAcl.h"
#include "engine/FolderOperations.h"
#include "engine/RestartMarker.h"
#include "engine/SuiteKeys.h"
#include "system/LogSink.h"
#include "system/ProgramPath.h"
#include "system/ShellLibrary.h"
#include "system/UniqueHandle.h"
#include "system/WellKnownSid.h"

namespace {

using rook::WellKnownSid;

// TrustedInstaller, the service that owns the system's own files: NT SERVICE\TrustedInstaller, a service SID
// with no well-known type of its own.
struct TrustedInstallerSid {
  TrustedInstallerSid() {
    static const DWORD kRids[] = {
        SECURITY_SERVICE_ID_BASE_RID, 956008885, 3418522649, 1831038044, 1853292631, 2271478464};
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    ok = ::InitializeSid(sid, &nt, 6) != FALSE;
    for (DWORD i = 0; ok && i < 6; ++i) *::GetSidSubAuthority(sid, i) = kRids[i];
  }
  BYTE sid[SECURITY_MAX_SID_SIZE] = {};
  bool ok = false;
};

// Any change to a folder or what it holds: adding an entry too.
constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                      FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                      GENERIC_ALL;
// Renaming or deleting the folder or an entry of it: what lets a path through it lead elsewhere.
constexpr ACCESS_MASK kReplaceRights = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;
// Its rules or its owner: whoever may change those may give themselves any other right, and a handle opened
// with that right before a reset keeps it.
constexpr ACCESS_MASK kRulesRights = WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

// What a level is, seen without following it.
enum class Level {
  kMissing,
  kOurs,     // a folder of its own, owned by someone we trust
  kForeign,  // a link, a file, a folder of an untrusted owner, or something that cannot be examined
};

class DataFolderSecurity {
public:
  explicit DataFolderSecurity(const std::string& base)
      : m_admins(WinBuiltinAdministratorsSid), m_system(WinLocalSystemSid) {
    m_ok = m_admins.ok && BuildDataFolderAcl(m_acl) &&
           ::InitializeSecurityDescriptor(&m_sd, SECURITY_DESCRIPTOR_REVISION) &&
           ::SetSecurityDescriptorDacl(&m_sd, TRUE, reinterpret_cast<PACL>(m_acl.data()), FALSE) &&
           ::SetSecurityDescriptorControl(&m_sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED) &&
           ::InitializeSecurityDescriptor(&m_ownerSd, SECURITY_DESCRIPTOR_REVISION) &&
           ::SetSecurityDescriptorDacl(&m_ownerSd, TRUE, reinterpret_cast<PACL>(m_acl.data()), FALSE) &&
           ::SetSecurityDescriptorControl(&m_ownerSd, SE_DACL_PROTECTED, SE_DACL_PROTECTED) &&
           ::SetSecurityDescriptorOwner(&m_ownerSd, m_admins.sid, FALSE);
    // Whoever owns the common application data folder could change anything below it anyway.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!base.empty() && ::GetNamedSecurityInfoA(base.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                                 nullptr, nullptr, nullptr, &sd) == ERROR_SUCCESS) {
      if (owner != nullptr && ::IsValidSid(owner)) {
        const BYTE* bytes = static_cast<const BYTE*>(owner);
        m_baseOwner.assign(bytes, bytes + ::GetLengthSid(owner));
      }
      ::LocalFree(sd);
    }
  }

  // As Inspect, and a folder counts as ours only when its whole tree is protected as we make it.
  Level InspectTree(const std::string& path) const {
    const Level level = Inspect(path);
    if (level != Level::kOurs) return level;
    return IsProtectedTree(path) ? Level::kOurs : Level::kForeign;
  }

  Level Inspect(const std::string& path) const {
    rook::ScopedHandle handle(Open(path, READ_CONTROL | FILE_READ_ATTRIBUTES));
    if (!handle) {
      const DWORD error = ::GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Level::kMissing : Level::kForeign;
    }
    if (!IsPlainFolder(handle.Get())) return Level::kForeign;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetSecurityInfo(handle.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &sd) != ERROR_SUCCESS) {
      return Level::kForeign;
    }
    const bool trusted = owner != nullptr && IsTrustedOwner(owner);
    ::LocalFree(sd);
    return trusted ? Level::kOurs : Level::kForeign;
  }

  // How far others may change the folder at path itself (not what it holds), seen without following it.
  FolderRules JudgeRules(const std::string& path) const {
    rook::ScopedHandle handle(Open(path, READ_CONTROL | FILE_READ_ATTRIBUTES));
    if (!handle) {
      const DWORD error = ::GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FolderRules::kMissing
                                                                            : FolderRules::kNotOurs;
    }
    if (!IsPlainFolder(handle.Get())) return FolderRules::kNotOurs;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetSecurityInfo(handle.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                          nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
      return FolderRules::kNotOurs;
    }
    FolderRules rules = FolderRules::kAdministratorsOnly;
    if (owner == nullptr || !IsTrustedOwner(owner)) {
      rules = FolderRules::kNotOurs;
    } else if (dacl == nullptr || LetsOthersChange(dacl, false, kRulesRights)) {
      rules = FolderRules::kOthersMayRule;
    } else if (LetsOthersChange(dacl, false, kReplaceRights)) {
      rules = FolderRules::kOthersMayReplace;
    } else if (LetsOthersChange(dacl, false, kChangeRights)) {
      rules = FolderRules::kOthersMayAdd;
    }
    ::LocalFree(sd);
    return rules;
  }

  // Creates the folder with the protected DACL, owned by Administrators where the token allows it (the
  // default owner may be the user, whose folder the next look would take for someone else's); fails when
  // anything is at path already.
  bool Create(const std::string& path) {
    if (!m_ok) return ::CreateDirectoryA(path.c_str(), nullptr) != FALSE;
    SECURITY_ATTRIBUTES owned = {sizeof owned, &m_ownerSd, FALSE};
    if (::CreateDirectoryA(path.c_str(), &owned)) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_PATH_NOT_FOUND) return false;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &m_sd, FALSE};
    return ::CreateDirectoryA(path.c_str(), &attributes) != FALSE;
  }

  // Owner Administrators (where the token allows it) and the protected DACL on the folder alone, through
  // a handle that cannot have been redirected: nothing inside is rewritten, so no link inside is followed.
  void Repair(const std::string& path) const {
    if (!m_ok) return;
    rook::ScopedHandle handle(Open(path, READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES));
    if (!handle) handle.Reset(Open(path, READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES));
    if (!handle || !IsPlainFolder(handle.Get())) return;
    ::SetKernelObjectSecurity(handle.Get(), OWNER_SECURITY_INFORMATION, const_cast<SECURITY_DESCRIPTOR*>(&m_ownerSd));
    ::SetKernelObjectSecurity(handle.Get(), DACL_SECURITY_INFORMATION, const_cast<SECURITY_DESCRIPTOR*>(&m_sd));
  }

  // Whether the open file is one an administrator made: a plain file of one name, owned by someone we trust.
  bool IsAdministratorsFile(HANDLE file) const {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        info.nNumberOfLinks != 1) {
      return false;
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) !=
        ERROR_SUCCESS) {
      return false;
    }
    const bool trusted = owner != nullptr && IsTrustedOwner(owner);
    ::LocalFree(sd);
    return trusted;
  }

private:
  static HANDLE Open(const std::string& path, DWORD access) {
    return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  }

  static bool IsPlainFolder(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(handle, &info)) return false;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }

  bool IsTrustedOwner(PSID owner) const {
    if (IsAdministrative(owner)) return true;
    return !m_baseOwner.empty() && ::EqualSid(owner, const_cast<BYTE*>(m_baseOwner.data()));
  }

  // Administrators, SYSTEM or TrustedInstaller, and no account, not even one that is a member of
  // Administrators: under UAC the same account runs unelevated in the administrator's own session, where
  // anything it starts could change what the account owns or is granted.
  bool IsAdministrative(PSID sid) const {
    return (m_admins.ok && ::EqualSid(sid, const_cast<BYTE*>(m_admins.sid))) ||
           (m_system.ok && ::EqualSid(sid, const_cast<BYTE*>(m_system.sid))) ||
           (m_installer.ok && ::EqualSid(sid, const_cast<BYTE*>(m_installer.sid)));
  }

  // The whole tree below path (the folder itself included) has the protection we give it: no link and no
  // file with a second name, every owner trusted, no rule of the folder granting anyone but administrators
  // a right to change anything, and no entry below with a rule of its own (or no rules at all) that does.
  bool IsProtectedTree(const std::string& path) const {
    bool top = true;
    const char* fault = nullptr;
    const bool whole = VisitTree(path, [&](HANDLE entry) {
      fault = EntryFault(entry, std::exchange(top, false));
      return fault == nullptr;
    });
    // Where the walk itself gave up, what it could not see counts as someone else's.
    if (!whole) {
      Refuse(path, fault != nullptr ? fault
                                    : "an entry that cannot be opened, a folder that cannot be listed to its end, "
                                      "or a folder more than 64 levels deep");
    }
    return whole;
  }

  // What makes one entry of the tree no entry of ours; null when nothing does. isTop: the folder itself.
  const char* EntryFault(HANDLE entry, bool isTop) const {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(entry, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return "a link or an entry that cannot be examined";
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks > 1) {
      return "a file with a second name elsewhere";
    }
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                          nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
      return "rules that cannot be read";
    }
    const char* fault = nullptr;
    if (owner == nullptr || !IsTrustedOwner(owner)) {
      fault = "an entry owned by someone who is no administrator";
    } else if (dacl == nullptr) {
      fault = "an entry without access rules";
    } else if (LetsOthersChange(dacl, !isTop, kChangeRights)) {
      // The folder's own rules are judged whole, inherited ones included (those of the common application
      // data folder let users add files); below it only what was set on an entry itself.
      fault = "a rule that lets someone other than an administrator change it";
    }
    ::LocalFree(sd);
    return fault;
  }

  static void Refuse(const std::string& path, const char* why) {
    rook::Log("Not a folder of ours: " + path + " holds " + why);
  }

  // Whether an allowing entry of dacl gives one of rights to a non-administrator; explicitOnly: only
  // entries set on the object itself count (inherited ones come from a folder already judged).
  bool LetsOthersChange(PACL dacl, bool explicitOnly, ACCESS_MASK rights) const {
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      if (!::GetAce(dacl, i, &ace)) return true;
      const auto* header = static_cast<const ACE_HEADER*>(ace);
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        return true;  // object or callback entries: not ours, so not trusted
      }
      if (explicitOnly && (header->AceFlags & INHERITED_ACE)) continue;
      const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
      if (!(allowed->Mask & rights)) continue;
      PSID sid = const_cast<DWORD*>(&allowed->SidStart);
      // The owner's own entry: the owner is judged on its own.
      if (m_creatorOwner.ok && ::EqualSid(sid, const_cast<BYTE*>(m_creatorOwner.sid))) continue;
      // Whoever owns the common application data folder may be granted changes: it could make them anyway.
      if (!IsTrustedOwner(sid)) return true;
    }
    return false;
  }

  bool m_ok = false;
  WellKnownSid m_creatorOwner{WinCreatorOwnerSid};
  WellKnownSid m_admins;
  WellKnownSid m_system;
  TrustedInstallerSid m_installer;
  std::vector<BYTE> m_baseOwner;
  std::vector<BYTE> m_acl;
  SECURITY_DESCRIPTOR m_sd = {};
  SECURITY_DESCRIPTOR m_ownerSd = {};
};

// Renames what is at path to a free name beside it: a link is renamed itself, so nothing it leads to is
// touched, and nothing is deleted through it. movedTo, when given, receives the new name.
bool MoveAside(const std::string& path, std::string* movedTo = nullptr) {
  for (int n = 1; n <= 100; ++n) {
    const std::string aside = path + ".moved" + std::to_string(n);
    if (::MoveFileExA(path.c_str(), aside.c_str(), 0)) {
      rook::Log("Moved aside, not made by an administrator or a link: " + path + " to " + aside);
      if (movedTo != nullptr) *movedTo = aside;
      return true;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
  }
  rook::Log("Could not be moved aside: " + path);
  return false;
}

// Makes sure a folder of ours stands at path; wholeTree: the folder holds what the elevated uninstaller
// runs, so it counts as ours only when everything below it is protected as we make it; repairExisting: it
// gets the protected DACL again when it was there before; movedTo, when given, receives the name of what
// was moved aside.
bool PrepareLevel(DataFolderSecurity& security, const std::string& path, bool wholeTree, bool repairExisting,
                  std::string* movedTo = nullptr) {
  Level level = wholeTree ? security.InspectTree(path) : security.Inspect(path);
  if (level == Level::kForeign) {
    if (!MoveAside(path, movedTo)) return false;
    level = Level::kMissing;
  }
  if (level == Level::kMissing) {
    if (security.Create(path)) return true;
    // Made by someone else meanwhile: judged like any other.
    if (security.Inspect(path) != Level::kOurs) return false;
  }
  if (repairExisting) security.Repair(path);
  return true;
}

}  // namespace

std::string GetCommonAppDataBase() {
  // Looked up once: it is fixed for the life of the process, and each lookup loads the shell library.
  static const std::string base = rook::SpecialFolderPath(CSIDL_COMMON_APPDATA);
  return base;
}

namespace {

// The vendor folder may hold other products' folders: one whose own rules let others add, rename or change
// entries (an earlier version's took those of the common application data folder) gets its rules reset, on
// itself alone, so that nobody else can put anything in the suite's place; what it holds keeps its own.
bool PrepareVendorFolder(const DataFolderSecurity& security, const std::string& vendor) {
  FolderRules rules = security.JudgeRules(vendor);
  if (rules == FolderRules::kOthersMayAdd || rules == FolderRules::kOthersMayReplace ||
      rules == FolderRules::kOthersMayRule) {
    security.Repair(vendor);
    rules = security.JudgeRules(vendor);
    rook::Log((rules == FolderRules::kAdministratorsOnly
                   ? "Vendor folder let others than administrators change it: its own rules reset: "
                   : "Vendor folder lets others than administrators change it and its rules could not be reset: ") +
              vendor);
  }
  return rules == FolderRules::kAdministratorsOnly;
}

// Both levels made ready; wholeTree: the suite's folder counts as ours only with everything below it;
// movedAside receives the name of the suite's folder when it was moved aside.
std::string PrepareDataFolder(bool wholeTree, std::string& movedAside) {
  // Without the base every level would be made relative to the current folder.
  const std::string base = GetCommonAppDataBase();
  if (base.empty()) return {};
  ::CreateDirectoryA(base.c_str(), nullptr);  // the system makes it; one missing is made, as the system would

  DataFolderSecurity security(base);
  const std::string sub = suite::kDataSubFolder;  // "VINTRAL\Orvo Suite III\"
  const std::string vendor = base + sub.substr(0, sub.find('\\'));
  // A link or a folder of an untrusted owner is moved aside and made anew, as any level.
  if (!PrepareLevel(security, vendor, false, false) || !PrepareVendorFolder(security, vendor)) return {};
  std::string folder = base + sub;
  if (!PrepareLevel(security, folder.substr(0, folder.size() - 1), wholeTree, true, &movedAside)) return {};
  return folder;
}

// Copies the setups' log from a folder moved aside into a new file of ours (which takes the folder's rules),
// through handles: only a plain file of one name that an administrator made, never through a link, so that
// nothing someone else put there is carried, nor a file it leads to copied where users may read it.
void CarryRunLog(const DataFolderSecurity& security, const std::string& from, const std::string& to) {
  rook::ScopedHandle source(::CreateFileA(from.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!source) return;
  if (!security.IsAdministratorsFile(source.Get())) {
    rook::Log("Setups' log not carried over, not a plain file an administrator made: " + from);
    return;
  }
  rook::ScopedHandle target(
      ::CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!target) return;
  std::vector<char> buffer(size_t{64} * 1024);
  DWORD read = 0;
  while (::ReadFile(source.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0) {
    DWORD written = 0;
    if (!::WriteFile(target.Get(), buffer.data(), read, &written, nullptr) || written != read) break;
  }
  rook::Log("Setups' log carried over from " + from);
}

// After the suite's folder was moved aside (an earlier version's, whose rules came from the common
// application data folder, or one others changed): what a run left there still counts. Its pending restart
// is honoured and the setups' log carried over; nothing else of it is used, let alone run.
void CarryOverFrom(const std::string& aside, const std::string& folder) {
  if (aside.empty()) return;
  const std::string from = aside + "\\";
  const DataFolderSecurity security(GetCommonAppDataBase());
  CarryRunLog(security, from + "install.log", folder + "install.log");
  rook::ScopedHandle marker(::CreateFileA((from + "lock").c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!marker) return;
  FILETIME written = {};
  char content[64] = {};
  DWORD read = 0;
  // A marker someone else put there asks for nothing.
  if (!security.IsAdministratorsFile(marker.Get()) || !::GetFileTime(marker.Get(), nullptr, nullptr, &written) ||
      !::ReadFile(marker.Get(), content, sizeof content, &read, nullptr)) {
    rook::Log("Restart marker of the moved folder not honoured, not a plain file an administrator made: " + from +
              "lock");
    return;
  }
  const unsigned long long writtenSeconds =
      ((static_cast<unsigned long long>(written.dwHighDateTime) << 32) | written.dwLowDateTime) / 10000000ULL;
  if (!IsMarkerOfThisBoot(std::string(content, read), writtenSeconds)) {
    rook::Log("Restart marker of the moved folder is stale: made before this boot: " + from + "lock");
    return;
  }
  rook::Log(CreateRestartMarker() ? "Restart marker of the moved folder honoured: the restart it asks for is pending"
                                  : "Restart marker of the moved folder could not be carried over: " + from + "lock");
}

}  // namespace

std::string CommonDataFolderName() {
  const std::string base = GetCommonAppDataBase();
  return base.empty() ? std::string() : base + suite::kDataSubFolder;
}

std::string GetCommonDataFolder() {
  std::string aside;
  std::string folder = PrepareDataFolder(true, aside);
  if (!folder.empty()) CarryOverFrom(aside, folder);
  return folder;
}

std::string GetCommonDataFolderPath() {
  std::string aside;
  std::string folder = PrepareDataFolder(false, aside);
  if (!folder.empty()) CarryOverFrom(aside, folder);
  return folder;
}

FolderRules JudgeFolderRules(const std::string& path) {
  const DataFolderSecurity security(GetCommonAppDataBase());
  return security.JudgeRules(path);
}

bool ResetFolderRules(const std::string& path) {
  const DataFolderSecurity security(GetCommonAppDataBase());
  security.Repair(path);
  return security.JudgeRules(path) == FolderRules::kAdministratorsOnly;
}

bool CreateAdministratorsFolder(const std::string& path) {
  DataFolderSecurity security(GetCommonAppDataBase());
  return security.Create(path);
}

bool IsAdministratorsOnlyPath(const std::string& folder) {
  const std::string base = GetCommonAppDataBase();
  std::string path = folder;
  while (!path.empty() && path.back() == '\\') path.pop_back();
  if (base.empty() || path.size() <= base.size() ||
      ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(), static_cast<int>(base.size()), base.c_str(),
                       static_cast<int>(base.size())) != CSTR_EQUAL) {
    return false;
  }
  const DataFolderSecurity security(base);
  // Every level from the vendor folder down: any of them renamed or replaced would lead the path elsewhere.
  for (size_t end = path.find('\\', base.size());; end = path.find('\\', end + 1)) {
    const std::string level = end == std::string::npos ? path : path.substr(0, end);
    if (security.JudgeRules(level) != FolderRules::kAdministratorsOnly) {
      rook::Log("Not a path only administrators can change: " + level);
      return false;
    }
    if (end == std::string::npos) return true;
  }
}

bool FreeDataFolderPath(const std::string& path) {
  const std::string base = GetCommonAppDataBase();
  DataFolderSecurity security(base);
  const Level level = security.Inspect(path);
  if (level == Level::kMissing) return true;
  if (level == Level::kOurs && DeleteFolder(base, path)) return true;
  return MoveAside(path);
}

bool CreateFreshDataFolder(const std::string& path) {
  if (!FreeDataFolderPath(path)) return false;
  DataFolderSecurity security(GetCommonAppDataBase());
  return security.Create(path);
}

bool IsProtectedDataFolder(const std::string& path) {
  std::string folder = path;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  const DataFolderSecurity security(GetCommonAppDataBase());
  return security.InspectTree(folder) == Level::kOurs;
}

namespace {

// The common base, when this program lies below the data folder (the uninstaller copy); empty otherwise.
std::string BaseOfStartingDataFolder() {
  const std::string base = GetCommonAppDataBase();
  if (base.empty()) return {};
  const std::string data = base + suite::kDataSubFolder;
  const std::string program = GetModulePath();
  const bool below = program.size() > data.size() &&
                     ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, program.c_str(), static_cast<int>(data.size()),
                                      data.c_str(), static_cast<int>(data.size())) == CSTR_EQUAL;
  return below ? base : std::string();
}

}  // namespace

bool IsStartedFromDataFolder() { return !BaseOfStartingDataFolder().empty(); }

bool IsStartedFromUnprotectedDataFolder(std::string& folder) {
  const std::string base = BaseOfStartingDataFolder();
  if (base.empty()) return false;
  const std::string data = base + suite::kDataSubFolder;
  folder = data;
  const DataFolderSecurity security(base);
  // The vendor level by its owner, as always; the suite's own folder by its whole tree.
  return security.Inspect(base + "VINTRAL") != Level::kOurs || !IsProtectedDataFolder(data);
}
