#include "engine/DataFolder.h"

#include <windows.h>
// windows.h first
#include <accctrl.h>
#include <aclapi.h>
#include <imagehlp.h>
#include <shlobj.h>

#include <vector>

#include "engine/DataFolderAcl.h"
#include "engine/SuiteKeys.h"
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

class DataFolderSecurity {
public:
  DataFolderSecurity() : m_admins(WinBuiltinAdministratorsSid) {
    m_ok = m_admins.ok && BuildDataFolderAcl(m_acl) &&
           ::InitializeSecurityDescriptor(&m_sd, SECURITY_DESCRIPTOR_REVISION) &&
           ::SetSecurityDescriptorDacl(&m_sd, TRUE, Acl(), FALSE) &&
           ::SetSecurityDescriptorControl(&m_sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  }

  // Creates the folder with the protected DACL, or puts that DACL (and the owner Administrators, where
  // the token allows it) on an existing one. propagate: also re-inherit everything inside it.
  void Apply(const std::string& folder, bool propagate) {
    if (!m_ok) {
      ::CreateDirectoryA(folder.c_str(), nullptr);
      return;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &m_sd, FALSE};
    if (::CreateDirectoryA(folder.c_str(), &attributes)) return;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return;
    const DWORD attrs = ::GetFileAttributesA(folder.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return;
    // A folder someone else created first keeps no say over its own DACL once the owner is ours.
    const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
    if (propagate) {
      ::SetNamedSecurityInfoA(const_cast<char*>(folder.c_str()), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                              m_admins.sid, nullptr, nullptr, nullptr);
      ::SetNamedSecurityInfoA(const_cast<char*>(folder.c_str()), SE_FILE_OBJECT, what, nullptr, nullptr, Acl(),
                              nullptr);
      return;
    }
    // The vendor folder may hold other products' folders: change it alone (a handle's security is set
    // without passing it on to what is inside).
    rook::ScopedHandle handle(::CreateFileA(folder.c_str(), READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return;
    ::SetSecurityInfo(handle.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, m_admins.sid, nullptr, nullptr,
                      nullptr);
    ::SetSecurityInfo(handle.Get(), SE_FILE_OBJECT, what, nullptr, nullptr, Acl(), nullptr);
  }

private:
  PACL Acl() { return reinterpret_cast<PACL>(m_acl.data()); }

  bool m_ok = false;
  WellKnownSid m_admins;
  std::vector<BYTE> m_acl;
  SECURITY_DESCRIPTOR m_sd = {};
};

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
      !::AddAccessAllowedAceEx(p, ACL_REVISION, inherit, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE,
                               const_cast<BYTE*>(users.sid))) {
    return false;
  }
  buffer.swap(acl);
  return true;
}

std::string GetCommonDataFolder() {
  char base[MAX_PATH] = {};
  if (!::SHGetSpecialFolderPathA(nullptr, base, CSIDL_COMMON_APPDATA, FALSE)) base[0] = '\0';
  std::string folder = base;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  if (!folder.empty()) ::MakeSureDirectoryPathExists(folder.c_str());

  DataFolderSecurity security;
  const std::string sub = suite::kDataSubFolder;  // "VINTRAL\Orvo Suite III\"
  const size_t vendorEnd = sub.find('\\');
  security.Apply(folder + sub.substr(0, vendorEnd), false);
  folder += sub;
  security.Apply(folder.substr(0, folder.size() - 1), true);
  return folder;
}
