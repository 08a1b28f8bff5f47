#include "engine/Shortcut.h"

#include <windows.h>
// windows.h first
#include <objbase.h>
#include <shlobj.h>

#include "engine/FolderOperations.h"
#include "system/Clock.h"
#include "system/ComPtr.h"

namespace {

const char kVendorFolder[] = "VINTRAL\\";
const char kShortcutSubFolder[] = "Orvo Suite 3\\";

// The all-users Programs folder ending in a backslash; empty when the lookup failed.
std::string ProgramsFolder() {
  char base[MAX_PATH] = {};
  if (!::SHGetSpecialFolderPathA(nullptr, base, CSIDL_COMMON_PROGRAMS, FALSE) || base[0] == '\0') return {};
  std::string folder = base;
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace

std::string CShortCut::GetShortcutFolder() {
  // Without the Programs folder the levels would be made relative to the current folder.
  std::string folder = ProgramsFolder();
  if (folder.empty()) return {};
  folder += kVendorFolder;
  ::CreateDirectoryA(folder.c_str(), nullptr);
  folder += kShortcutSubFolder;
  ::CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

void CShortCut::CreateShortcuts(const std::string& installFolder, const std::string& dataFolder) {
  // The run's worker thread calls this; COM stays initialised for the thread's remaining life.
  ::CoInitialize(nullptr);
  const std::string folder = GetShortcutFolder();
  if (folder.empty()) return;
  CreateLink(folder + "Orvo Suite 3.lnk", installFolder + "OrvoSuite3.exe", "", "");
  // Without a data folder there is no uninstaller to link to.
  if (!dataFolder.empty()) CreateLink(folder + "Uninstall Orvo Suite 3.lnk", dataFolder + "Setup.exe", "", "-u");
}

void CShortCut::CreateLink(const std::string& linkPath, const std::string& target, const std::string& description,
                           const std::string& arguments) {
  rook::ComPtr<IShellLinkA> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.Receive()))) {
    return;
  }
  link->SetPath(target.c_str());
  link->SetDescription(description.c_str());
  link->SetArguments(arguments.c_str());
  link->SetIconLocation(target.c_str(), 0);
  rook::ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.Receive()))) return;
  wchar_t widePath[MAX_PATH] = {};
  if (::MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, widePath, MAX_PATH) == 0) return;
  file->Save(widePath, TRUE);
}

void CShortCut::RemoveShortcuts() {
  const std::string base = ProgramsFolder();
  const std::string folder = GetShortcutFolder();
  (void)DeleteFolder(base, folder);
  rook::GetClock().Sleep(100);
  // Fails, as wanted, while other shortcuts of the maker remain; a link there is not ours to remove.
  const std::string vendor = base + kVendorFolder;
  if (!base.empty() && IsFolderBelow(base, vendor)) ::RemoveDirectoryA(vendor.c_str());
}
