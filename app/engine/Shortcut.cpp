#include "engine/Shortcut.h"

#include <windows.h>
// windows.h first
#include <objbase.h>
#include <shlobj.h>

#include "engine/FolderOperations.h"
#include "system/Clock.h"
#include "system/ComApartment.h"
#include "system/ComPtr.h"
#include "system/ShellLibrary.h"

namespace {

const char kVendorFolder[] = "VINTRAL\\";
const char kShortcutSubFolder[] = "Orvo Suite 3\\";
const char kMainShortcut[] = "Orvo Suite 3.lnk";
const char kUninstallShortcut[] = "Uninstall Orvo Suite 3.lnk";
const char* const kShortcutNames[] = {kMainShortcut, kUninstallShortcut};

// The all-users Programs folder ending in a backslash; empty when the lookup failed.
std::string ProgramsFolder() { return rook::SpecialFolderPath(CSIDL_COMMON_PROGRAMS); }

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
  // The run's worker has COM for its whole life; this scope only makes sure of it for any other caller and
  // leaves the thread as it found it.
  const rook::ComApartment com;
  const std::string folder = GetShortcutFolder();
  if (folder.empty()) return;
  CreateLink(folder + kMainShortcut, installFolder + "OrvoSuite3.exe", "", "");
  // Without a data folder there is no uninstaller to link to.
  if (!dataFolder.empty()) CreateLink(folder + kUninstallShortcut, dataFolder + "Setup.exe", "", "-u");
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
  if (base.empty()) return;
  const std::string folder = base + kVendorFolder + kShortcutSubFolder;
  // Only the two links this program makes; whatever else was put there stays, and so does its folder.
  for (const char* name : kShortcutNames) ::DeleteFileA((folder + name).c_str());
  rook::GetClock().Sleep(100);
  // Both fail, as wanted, while anything else remains in them; a link there is not ours to remove.
  if (IsFolderBelow(base, folder)) ::RemoveDirectoryA(folder.c_str());
  const std::string vendor = base + kVendorFolder;
  if (IsFolderBelow(base, vendor)) ::RemoveDirectoryA(vendor.c_str());
}
