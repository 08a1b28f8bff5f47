#include "system/ProtectedFile.h"

#include "system/WellKnownSid.h"

namespace rook {
namespace {

// The protected rules as a security descriptor, with Administrators as the owner when owned.
class ProtectedSecurity {
public:
  ProtectedSecurity() : m_admins(WinBuiltinAdministratorsSid) {
    m_ok = m_admins.ok && BuildProtectedAcl(m_acl) && Init(m_sd) && Init(m_ownerSd) &&
           ::SetSecurityDescriptorOwner(&m_ownerSd, m_admins.sid, FALSE);
  }
  ProtectedSecurity(const ProtectedSecurity&) = delete;
  ProtectedSecurity& operator=(const ProtectedSecurity&) = delete;

  bool Ok() const { return m_ok; }
  SECURITY_ATTRIBUTES Attributes(bool owned) {
    return {sizeof(SECURITY_ATTRIBUTES), owned ? &m_ownerSd : &m_sd, FALSE};
  }

private:
  bool Init(SECURITY_DESCRIPTOR& sd) {
    return ::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
           ::SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(m_acl.data()), FALSE) &&
           ::SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  }

  WellKnownSid m_admins;
  std::vector<BYTE> m_acl;
  SECURITY_DESCRIPTOR m_sd = {};
  SECURITY_DESCRIPTOR m_ownerSd = {};
  bool m_ok = false;
};

}  // namespace

bool BuildProtectedAcl(std::vector<BYTE>& buffer) {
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

bool IsPlainFile(HANDLE file) {
  if (::GetFileType(file) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!::GetFileInformationByHandle(file, &info)) return false;
  return !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
         info.nNumberOfLinks == 1;
}

bool MakeProtectedFolders(const std::wstring& path) {
  ProtectedSecurity security;
  // Each level in turn from the root down: "C:\" or "\\server\share\" itself is never made.
  size_t from = 3;
  if (path.compare(0, 2, L"\\\\") == 0) {
    const size_t share = path.find(L'\\', 2);
    from = share == std::wstring::npos ? path.size() : share + 1;
  }
  for (size_t at = path.find_first_of(L"\\/", from); at != std::wstring::npos;
       at = path.find_first_of(L"\\/", at + 1)) {
    const std::wstring level = path.substr(0, at);
    if (::GetFileAttributesW(level.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    SECURITY_ATTRIBUTES owned = security.Attributes(true);
    if (security.Ok() && ::CreateDirectoryW(level.c_str(), &owned)) continue;
    // A token that may not name Administrators as the owner: the rules alone.
    SECURITY_ATTRIBUTES plain = security.Attributes(false);
    if (::CreateDirectoryW(level.c_str(), security.Ok() ? &plain : nullptr)) continue;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return true;
}

ScopedHandle CreatePlainFile(const std::wstring& path) {
  if (!MakeProtectedFolders(path)) return ScopedHandle();
  ProtectedSecurity security;
  SECURITY_ATTRIBUTES attributes = security.Attributes(false);
  // OPEN_ALWAYS, not CREATE_ALWAYS: an existing file is emptied only after it is known to be a plain one.
  // A link at the name is opened as the link itself, never what it names.
  ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  security.Ok() ? &attributes : nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return file;
  if (!IsPlainFile(file.Get())) {
    file.Reset();
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return file;
  }
  const LARGE_INTEGER start = {};
  if (!::SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN) || !::SetEndOfFile(file.Get())) file.Reset();
  return file;
}

}  // namespace rook
