/*
 * Makes junctions and reads or sets file owners, and confirms each change by reading it back,
 * since a file system may report success without keeping it. MakeFolderLink creates a folder,
 * turns it into a mount point and asks IsLink whether the attribute is there. SetOwner tries to
 * enable a privilege, sets the owner and compares what OwnerOf then reads.
 */
#include "support/FolderLink.h"

// windows.h first
#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "support/TestUtil.h"
#include "system/UniqueHandle.h"

namespace orvotest {
namespace {

// The mount-point form of a reparse buffer: header, four offsets, then the names.
struct MountPointHeader {
  DWORD tag;
  // Counts the bytes after the first eight, which are the tag, this length and the reserved word.
  WORD dataLength;
  WORD reserved;
  // Offsets and lengths are in bytes; offsets count from the end of this header, and lengths leave
  // out the terminating zero.
  WORD substituteOffset;
  WORD substituteLength;
  WORD printOffset;
  WORD printLength;
};

bool MakeJunction(const std::string& link, const std::string& target) {
  // Fails when link already exists, so an existing folder is never turned into a junction.
  if (!::CreateDirectoryA(link.c_str(), nullptr)) return false;
  // A folder can only be opened with the backup flag; the other flag opens the reparse point
  // itself instead of following it.
  rook::ScopedHandle folder(::CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder) return false;
  const std::wstring substitute = L"\\??\\" + Widen(target);
  const size_t nameBytes = substitute.size() * sizeof(wchar_t);
  // Substitute name and an empty print name, each with its terminating zero.
  std::vector<BYTE> buffer(sizeof(MountPointHeader) + nameBytes + 2 * sizeof(wchar_t));
  MountPointHeader header = {};
  header.tag = IO_REPARSE_TAG_MOUNT_POINT;
  header.substituteLength = static_cast<WORD>(nameBytes);
  // For the target C:\t the substitute name has 8 characters, 16 bytes, so the print name starts
  // at 18. The buffer is then 16 + 16 + 4 = 36 bytes and dataLength 28. The zero-filled buffer
  // supplies both terminators.
  header.printOffset = static_cast<WORD>(nameBytes + sizeof(wchar_t));
  header.dataLength = static_cast<WORD>(buffer.size() - 8);
  std::memcpy(buffer.data(), &header, sizeof header);
  std::memcpy(buffer.data() + sizeof header, substitute.c_str(), nameBytes);
  DWORD returned = 0;
  const bool made = ::DeviceIoControl(folder.Get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                      static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != FALSE;
  // The folder was opened without sharing, so it could not be removed while this handle is open.
  folder.Reset();
  if (!made) ::RemoveDirectoryA(link.c_str());
  return made;
}

}  // namespace

bool MakeFolderLink(const std::string& link, const std::string& target) {
  return MakeJunction(link, target) && IsLink(link);
}

bool IsLink(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string OwnerOf(const std::string& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &sd) != ERROR_SUCCESS) {
    return {};
  }
  char* text = nullptr;
  std::string result;
  // owner points into sd, so sd may only be freed once the text is made.
  if (::ConvertSidToStringSidA(owner, &text)) {
    result = text;
    ::LocalFree(text);
  }
  ::LocalFree(sd);
  return result;
}

bool SetOwner(const std::string& path, const std::string& sid) {
  // Any owner may be given with the restore privilege, which administrators hold.
  rook::ScopedHandle token;
  // Failing to get the privilege is not an error here: the attempt goes on, and the final
  // comparison decides.
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.Receive())) {
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (::LookupPrivilegeValueA(nullptr, "SeRestorePrivilege", &privileges.Privileges[0].Luid)) {
      ::AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr);
    }
  }
  PSID owner = nullptr;
  if (!::ConvertStringSidToSidA(sid.c_str(), &owner)) return false;
  ::SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr,
                          nullptr, nullptr);
  ::LocalFree(owner);
  // The comparison is textual, so sid must be in the full "S-1-..." form. The alias "BA" would
  // convert, but reads back as "S-1-5-32-544" and gives false.
  return OwnerOf(path) == sid;
}

}  // namespace orvotest
