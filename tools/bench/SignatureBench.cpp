// Cost of the package's signature checks: the whole uninstaller-copy check of a signed package folder, and
// the check of one large signed file, each the median of several runs. Prints
//   signature.tree_files N       programs and libraries below the folder
//   signature.tree_ms X          CheckPackageTree over the folder (every file against the package's list,
//                                every program and library's signature)
//   signature.large_file_mb Y    size of the large file
//   signature.large_file_ms Z    HeldPackageFile over it (open, check, hold)
//   signature.mb_per_s R         Y / Z
// Arguments: the signer's certificate thumbprint (SHA-256, hexadecimal), the package folder (with its signed
// list), the large signed file (outside the package: its signature alone is checked).

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/FolderOperations.h"
#include "engine/PackageFile.h"

namespace {

constexpr int kRuns = 5;

template <class Fn>
double MedianMs(Fn&& fn) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

bool IsProgramOrLibrary(const std::wstring& path) {
  if (path.size() < 4) return false;
  std::wstring extension = path.substr(path.size() - 4);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(towlower(c));
  return extension == L".exe" || extension == L".dll";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: SignatureBench <signer thumbprint> <package folder\\> <large signed file>\n");
    return 2;
  }
  const std::wstring signer = argv[1];
  const PackageTrust trust(std::string(signer.begin(), signer.end()), argv[2]);
  if (!trust.Signed()) {
    std::fprintf(stderr, "%ls\n", trust.Description().c_str());
    return 1;
  }
  const std::wstring folder = argv[2];
  int files = 0;
  (void)VisitFiles(folder, [&](const std::wstring& path) {
    files += IsProgramOrLibrary(path) ? 1 : 0;
    return true;
  });
  bool passed = true;
  const double treeMs = MedianMs([&] { passed = CheckPackageTree(folder, trust) && passed; });

  WIN32_FILE_ATTRIBUTE_DATA large = {};
  if (!::GetFileAttributesExW(argv[3], GetFileExInfoStandard, &large)) return 1;
  const double largeMb =
      static_cast<double>((static_cast<ULONGLONG>(large.nFileSizeHigh) << 32) | large.nFileSizeLow) / (1024.0 * 1024.0);
  const double largeMs = MedianMs([&] { passed = HeldPackageFile(argv[3], trust).Usable() && passed; });
  if (!passed) {
    std::fprintf(stderr, "a file did not pass its check\n");
    return 1;
  }
  std::printf("signature.tree_files %d\n", files);
  std::printf("signature.tree_ms %.1f\n", treeMs);
  std::printf("signature.large_file_mb %.1f\n", largeMb);
  std::printf("signature.large_file_ms %.1f\n", largeMs);
  std::printf("signature.mb_per_s %.0f\n", largeMb * 1000.0 / largeMs);
  return 0;
}
