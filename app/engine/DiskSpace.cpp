#include "engine/DiskSpace.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "system/PathRoot.h"
#include "system/TextConv.h"
#include "system/UniqueHandle.h"

namespace {

constexpr uint64_t kMb = 0x100000;

std::string Root(const std::string& path) { return rook::PathRoot(path); }

bool SameRoot(const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) == 0; }

void AddFolderBytes(const std::wstring& folder, uint64_t cluster, uint64_t& total) {
  WIN32_FIND_DATAW data;
  const rook::ScopedFindHandle find(::FindFirstFileW((folder + L"*").c_str(), &data));
  if (!find) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      const uint64_t size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
      total += (size + cluster - 1) / cluster * cluster;
    } else if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      total += cluster;  // the folder's own entry
      AddFolderBytes(folder + name + L"\\", cluster, total);
    }
  } while (::FindNextFileW(find.Get(), &data));
}

}  // namespace

std::optional<uint64_t> FreeMbOf(const std::string& path) {
  // The folder itself may not be made yet: its drive or share is what holds the space.
  const std::string root = Root(path);
  ULARGE_INTEGER totalFree = {};
  if (root.empty() || !::GetDiskFreeSpaceExA(root.c_str(), nullptr, nullptr, &totalFree)) return std::nullopt;
  return totalFree.QuadPart / kMb;
}

uint64_t FolderBytesOn(const std::wstring& folder, const std::string& target) {
  DWORD sectorsPerCluster = 0;
  DWORD bytesPerSector = 0;
  DWORD freeClusters = 0;
  DWORD clusters = 0;
  const std::string root = Root(target);
  uint64_t cluster = 4096;
  if (!root.empty() &&
      ::GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
      sectorsPerCluster * uint64_t{bytesPerSector} != 0) {
    cluster = sectorsPerCluster * uint64_t{bytesPerSector};
  }
  uint64_t total = 0;
  AddFolderBytes(folder, cluster, total);
  return total;
}

std::optional<SpaceShortage> CheckRunSpace(const std::string& installFolder, double requiredMb,
                                           const std::string& dataFolder, uint64_t packageBytes) {
  const std::string installRoot = Root(installFolder);
  const std::string dataRoot = Root(dataFolder);
  const double packageMb = static_cast<double>(packageBytes) / static_cast<double>(kMb);
  const std::string installWhat = "the install folder " + installFolder;
  const std::string dataWhat = "the uninstaller copy in " + dataFolder;
  auto check = [](const std::string& root, const std::string& what, double needed) -> std::optional<SpaceShortage> {
    const std::optional<uint64_t> available = FreeMbOf(root);
    if (!available || needed <= static_cast<double>(*available)) return std::nullopt;
    return SpaceShortage{root, what, needed, *available};
  };
  if (!installRoot.empty() && SameRoot(installRoot, dataRoot)) {
    return check(installRoot, installWhat + " and " + dataWhat, requiredMb + packageMb);
  }
  if (std::optional<SpaceShortage> shortage = check(installRoot, installWhat, requiredMb)) return shortage;
  return check(dataRoot, dataWhat, packageMb);
}

std::wstring DiskFullMessage(const SpaceShortage& shortage) {
  wchar_t figures[400];
  std::swprintf(figures, 400, L": %.1f MB required, %llu MB available.", shortage.requiredMb,
                static_cast<unsigned long long>(shortage.availableMb));
  return L"There is not enough space on drive " + ToWideString(shortage.drive) + L" for " +
         ToWideString(shortage.what) + figures;
}
