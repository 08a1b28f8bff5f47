#include "engine/DataFolder.h"

#include <windows.h>
// windows.h first
#include <accctrl.h>
#include <aclapi.h>
#include <imagehlp.h>
#include <shlobj.h>

#include <vector>

#include "engine/DataFolderAcl.h"
#include "engine/FolderOperations.h"
#include "engine/SuiteKeys.h"
#include "system/LogSink.h"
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
    if (m_admins.ok && ::EqualSid(owner, const_cast<BYTE*>(m_admins.sid))) return true;
    if (m_system.ok && ::EqualSid(owner, const_cast<BYTE*>(m_system.sid))) return true;
    return !m_baseOwner.empty() && ::EqualSid(owner, const_cast<BYTE*>(m_baseOwner.data()));
  }

  bool m_ok = false;
  WellKnownSid m_admins;
  WellKnownSid m_system;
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

// Makes sure a folder of ours stands at path; repairExisting: put the protected DACL also on a folder of
// ours that was there before.
bool PrepareLevel(DataFolderSecurity& security, const std::string& path, bool repairExisting) {
  Level level = security.Inspect(path);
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
  const DWORD size = sizeof(ACL) + 3 * aceBase + ::GetLengthSid(const_cast<BYTE*>(admins.sid)) +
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
  char base[MAX_PATH] = {};
  if (!::SHGetSpecialFolderPathA(nullptr, base, CSIDL_COMMON_APPDATA, FALSE) || base[0] == '\0') return {};
  std::string folder = base;
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

std::string GetCommonDataFolder() {
  // Without the base every level would be made relative to the current folder.
  const std::string base = GetCommonAppDataBase();
  if (base.empty()) return {};
  ::MakeSureDirectoryPathExists(base.c_str());

  DataFolderSecurity security(base);
  const std::string sub = suite::kDataSubFolder;  // "VINTRAL\Orvo Suite III\"
  // The vendor folder may hold other products' folders: its rules are ours only when we made it.
  if (!PrepareLevel(security, base + sub.substr(0, sub.find('\\')), false)) return {};
  std::string folder = base + sub;
  if (!PrepareLevel(security, folder.substr(0, folder.size() - 1), true)) return {};
  return folder;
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
