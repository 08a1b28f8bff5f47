#include "engine/InstallFolder.h"

#include <windows.h>

#include <vector>

#include "engine/DataFolderAcl.h"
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
  std::vector<BYTE> acl;
  SECURITY_DESCRIPTOR sd = {};
  const bool protect = BuildDataFolderAcl(acl) && ::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
                       ::SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE) &&
                       ::SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, protect ? &sd : nullptr, FALSE};
  // Each level below the drive root, top down; only the missing ones are made.
  const std::wstring path = ToWideString(folder);
  for (size_t end = path.find(L'\\', 3); end != std::wstring::npos || path.size() > 3;
       end = path.find(L'\\', end + 1)) {
    const std::wstring level = end == std::wstring::npos ? path : path.substr(0, end);
    const DWORD found = ::GetFileAttributesW(level.c_str());
    if (found == INVALID_FILE_ATTRIBUTES) {
      if (!::CreateDirectoryW(level.c_str(), &attributes) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        rook::Log("Install folder could not be made (system error " + std::to_string(::GetLastError()) +
                  "): " + folder);
        return InstallFolderState::kNotMade;
      }
      rook::Log(L"Install folder level made, changed by administrators only: " + level);
    } else if (!(found & FILE_ATTRIBUTE_DIRECTORY)) {
      rook::Log("Install folder could not be made, a file stands in its way: " + folder);
      return InstallFolderState::kNotMade;
    }
    if (end == std::wstring::npos || end + 1 >= path.size()) break;
  }
  return InstallFolderState::kReady;
}
