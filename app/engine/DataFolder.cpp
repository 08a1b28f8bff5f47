#include "engine/DataFolder.h"

#include <windows.h>
// windows.h first
#include <accctrl.h>
#include <aclapi.h>
#include <shlobj.h>

#include <map>
#include <utility>
#include <vector>

#include "engine/DataFolderAcl.h"
#include "engine/FolderOperations.h"
#include "engine/SuiteKeys.h"
#include "system/LogSink.h"
#include "system/ProgramPath.h"
#include "system/ShellLibrary.h"
#include "system/UniqueHandle.h"

namespace {

struct WellKnownSid {
  explicit WellKnownSid(WELL_KNOWN_SID_TYPE type) {
    DWORD size = sizeof sid;
    ok = ::CreateWellKnownSid(type, nullptr, sid, &size) != FALSE;
  }
  BYTE sid[SECURITY_MAX_SID_SIZE] = {};
  bool ok = false;
};

// Whether the account is a member of Administrators: this process's own user when its token says so (the
// program runs elevated), any other account by its local groups.
bool IsAdministratorAccount(PSID sid) {
  BYTE adminSid[SECURITY_MAX_SID_SIZE] = {};
  DWORD adminSize = sizeof adminSid;
  if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, adminSid, &adminSize)) return false;
  {
    HANDLE raw = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
      rook::ScopedHandle token(raw);
      std::vector<BYTE> user(256);
      DWORD size = 0;
      if (::GetTokenInformation(token.Get(), TokenUser, user.data(), static_cast<DWORD>(user.size()), &size) &&
          ::EqualSid(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, sid)) {
        BOOL member = FALSE;
        return ::CheckTokenMembership(nullptr, adminSid, &member) && member;
      }
    }
  }
  // Another account: its local groups, through the network library loaded from the system folder only.
  wchar_t name[256] = {};
  wchar_t domain[256] = {};
  DWORD nameSize = 256;
  DWORD domainSize = 256;
  SID_NAME_USE use = SidTypeUnknown;
  if (!::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use) || use != SidTypeUser) {
    return false;
  }
  using LocalGroupsFn = DWORD(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, DWORD, LPBYTE*, DWORD, LPDWORD, LPDWORD);
  using FreeFn = DWORD(WINAPI*)(LPVOID);
  const HMODULE netapi = ::LoadLibraryExW(L"netapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (netapi == nullptr) return false;
  const auto localGroups =
      reinterpret_cast<LocalGroupsFn>(reinterpret_cast<void*>(::GetProcAddress(netapi, "NetUserGetLocalGroups")));
  const auto bufferFree =
      reinterpret_cast<FreeFn>(reinterpret_cast<void*>(::GetProcAddress(netapi, "NetApiBufferFree")));
  bool member = false;
  if (localGroups != nullptr && bufferFree != nullptr) {
    const std::wstring account = std::wstring(domain) + L"\\" + name;
    LPBYTE groups = nullptr;
    DWORD read = 0;
    DWORD total = 0;
    // Level 0, LG_INCLUDE_INDIRECT: the names of the groups, also through other groups.
    if (localGroups(nullptr, account.c_str(), 0, 1, &groups, 0xFFFFFFFF, &read, &total) == 0 && groups != nullptr) {
      const auto* names = reinterpret_cast<const LPCWSTR*>(groups);
      for (DWORD i = 0; i < read && !member; ++i) {
        BYTE groupSid[SECURITY_MAX_SID_SIZE] = {};
        DWORD groupSize = sizeof groupSid;
        wchar_t groupDomain[256] = {};
        DWORD groupDomainSize = 256;
        SID_NAME_USE groupUse = SidTypeUnknown;
        member =
            ::LookupAccountNameW(nullptr, names[i], groupSid, &groupSize, groupDomain, &groupDomainSize, &groupUse) &&
            ::EqualSid(groupSid, adminSid);
      }
      bufferFree(groups);
    }
  }
  ::FreeLibrary(netapi);
  return member;
}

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

  // Administrators, SYSTEM, or an account that is a member of Administrators: an elevated administrator's
  // objects may be owned by the user account itself.
  bool IsAdministrative(PSID sid) const {
    if (m_admins.ok && ::EqualSid(sid, const_cast<BYTE*>(m_admins.sid))) return true;
    if (m_system.ok && ::EqualSid(sid, const_cast<BYTE*>(m_system.sid))) return true;
    // An account's groups are looked up once per inspection: a tree repeats the same few owners and
    // rules on every entry, and each lookup asks the account database.
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    std::vector<BYTE> key(bytes, bytes + ::GetLengthSid(sid));
    const auto known = m_accounts.find(key);
    if (known != m_accounts.end()) return known->second;
    const bool administrative = IsAdministratorAccount(sid);
    m_accounts.emplace(std::move(key), administrative);
    return administrative;
  }

  // The whole tree below path (the folder itself included) has the protection we give it: no link and no
  // file with a second name, every owner trusted, no rule of the folder granting anyone but administrators
  // a right to change anything, and no entry below with a rule of its own (or no rules at all) that does.
  bool IsProtectedTree(const std::string& path) const {
    bool top = true;
    const bool whole = VisitTree(path, [&](HANDLE entry) {
      const bool isTop = std::exchange(top, false);
      BY_HANDLE_FILE_INFORMATION info = {};
      if (!::GetFileInformationByHandle(entry, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return Refuse(path, "a link or an entry that cannot be examined");
      }
      if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks > 1) {
        return Refuse(path, "a file with a second name elsewhere");
      }
      PSID owner = nullptr;
      PACL dacl = nullptr;
      PSECURITY_DESCRIPTOR sd = nullptr;
      if (::GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                            nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
        return Refuse(path, "rules that cannot be read");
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
      return fault == nullptr || Refuse(path, fault);
    });
    return whole;
  }

  static bool Refuse(const std::string& path, const char* why) {
    rook::Log("Not a folder of ours: " + path + " holds " + why);
    return false;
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
      if (!IsAdministrative(sid)) return true;
    }
    return false;
  }

  bool m_ok = false;
  WellKnownSid m_creatorOwner{WinCreatorOwnerSid};
  WellKnownSid m_admins;
  WellKnownSid m_system;
  std::vector<BYTE> m_baseOwner;
  mutable std::map<std::vector<BYTE>, bool> m_accounts;  // IsAdministratorAccount's answers by SID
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

bool BuildDataFolderAcl(std::vector<BYTE>& buffer) {
  const WellKnownSid admins(WinBuiltinAdministratorsSid), system(WinLocalSystemSid), users(WinBuiltinUsersSid);
  if (!admins.ok || !system.ok || !users.ok) return false;
  const DWORD aceBase = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD);
  const DWORD size = static_cast<DWORD>(sizeof(ACL)) + 3 * aceBase + ::GetLengthSid(const_cast<BYTE*>(admins.sid)) +
                     ::GetLengthSid(const_cast<BYTE*>(system.sid)) + ::GetLengthSid(const_cast<BYTE*>(users.sid));
  std::vector<BYTE> acl(size);
  PACL p = reinterpret_cast<PACL>(acl.data());
  const DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  if (!::InitializeAcl(p, size, ACL_REVISION) ||
      !::AddAccessAllowedAceEx(p, ACL_REVISION, inherit, FILE_ALL_ACCESS, const_cast<BYTE*>(admins.sid)) ||
      !::AddAccessAllowedAceEx(p, ACL_REVISION, inherit, FILE_ALL_ACCESS, const_cast<BYTE*>(system.sid)) ||
      // The two masks share their standard rights by definition.
      // NOLINTNEXTLINE(misc-redundant-expression)
      !::AddAccessAllowedAceEx(p, ACL_REVISION, inherit, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE,
                               const_cast<BYTE*>(users.sid))) {
    return false;
  }
  buffer.swap(acl);
  return true;
}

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
