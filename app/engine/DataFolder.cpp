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
  void Repair(const std::string& path) {
    if (!m_ok) return;
    rook::ScopedHandle handle(Open(path, READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES));
    if (!handle) handle.Reset(Open(path, READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES));
    if (!handle || !IsPlainFolder(handle.Get())) return;
    ::SetKernelObjectSecurity(handle.Get(), OWNER_SECURITY_INFORMATION, &m_ownerSd);
    ::SetKernelObjectSecurity(handle.Get(), DACL_SECURITY_INFORMATION, &m_sd);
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
    } else if (LetsOthersChange(dacl, !isTop)) {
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

  // Whether an allowing entry of dacl gives a right to change to a non-administrator; explicitOnly: only
  // entries set on the object itself count (inherited ones come from a folder already judged).
  bool LetsOthersChange(PACL dacl, bool explicitOnly) const {
    constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                          FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                          GENERIC_ALL;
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
      if (!(allowed->Mask & kChangeRights)) continue;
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
// touched, and nothing is deleted through it.
bool MoveAside(const std::string& path) {
  for (int n = 1; n <= 100; ++n) {
    const std::string aside = path + ".moved" + std::to_string(n);
    if (::MoveFileExA(path.c_str(), aside.c_str(), 0)) {
      rook::Log("Moved aside, not made by an administrator or a link: " + path + " to " + aside);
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
// gets the protected DACL again when it was there before.
bool PrepareLevel(DataFolderSecurity& security, const std::string& path, bool wholeTree, bool repairExisting) {
  Level level = wholeTree ? security.InspectTree(path) : security.Inspect(path);
  if (level == Level::kForeign) {
    if (!MoveAside(path)) return false;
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

// Both levels made ready; wholeTree: the suite's folder counts as ours only with everything below it.
std::string PrepareDataFolder(bool wholeTree) {
  // Without the base every level would be made relative to the current folder.
  const std::string base = GetCommonAppDataBase();
  if (base.empty()) return {};
  ::CreateDirectoryA(base.c_str(), nullptr);  // the system makes it; one missing is made, as the system would

  DataFolderSecurity security(base);
  const std::string sub = suite::kDataSubFolder;  // "VINTRAL\Orvo Suite III\"
  // The vendor folder may hold other products' folders: its rules are ours only when we made it.
  if (!PrepareLevel(security, base + sub.substr(0, sub.find('\\')), false, false)) return {};
  std::string folder = base + sub;
  if (!PrepareLevel(security, folder.substr(0, folder.size() - 1), wholeTree, true)) return {};
  return folder;
}

}  // namespace

std::string CommonDataFolderName() {
  const std::string base = GetCommonAppDataBase();
  return base.empty() ? std::string() : base + suite::kDataSubFolder;
}

std::string GetCommonDataFolder() { return PrepareDataFolder(true); }

std::string GetCommonDataFolderPath() { return PrepareDataFolder(false); }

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
