// Cost of staging the package: a package with one 200 MB application staged and checked as a run stages it
// (the root's files, DrvResource, the application, then the rest: PackageStage, through handles, each file
// judged by the running program's rule), beside a plain copy of the same files by the system's copy function
// (CopyFileW, folder by folder). Both copy into a new folder beside the data folder on the same drive; each
// copy is deleted before the next one; the two alternate, the first of each round taking turns. Prints
//   stage.stage_ms X           median of the staged copies
//   stage.copy_ms Y            median of the plain copies
//   stage.ratio_to_copy X/Y
// Argument (optional): the number of rounds (default 7).

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/DataFolder.h"
#include "engine/FolderOperations.h"
#include "engine/PackageStage.h"
#include "system/ProgramPath.h"
#include "system/TextConv.h"

namespace {

constexpr DWORD kChunk = 1024 * 1024;
constexpr int kApplicationMb = 200;

bool WriteBytes(const std::wstring& path, int megabytes) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<unsigned char> chunk(kChunk);
  unsigned value = 12345;
  bool written = true;
  for (int mb = 0; mb < megabytes && written; ++mb) {
    // Bytes that no file system compresses away.
    for (unsigned char& byte : chunk) {
      value = value * 1103515245u + 12345u;
      byte = static_cast<unsigned char>(value >> 16);
    }
    DWORD done = 0;
    written = ::WriteFile(file, chunk.data(), kChunk, &done, nullptr) && done == kChunk;
  }
  ::CloseHandle(file);
  return written;
}

// The package: the root's programs and files, DrvResource, one application of 200 MB.
bool MakePackage(const std::wstring& root) {
  const std::wstring self = GetModulePathW();
  for (const wchar_t* folder : {L"", L"DrvResource", L"DrvResource\\KPRT", L"Big", L"Big\\AppSetup"}) {
    ::CreateDirectoryW((root + folder).c_str(), nullptr);
  }
  return ::CopyFileW(self.c_str(), (root + L"Setup.exe").c_str(), FALSE) &&
         ::CopyFileW(self.c_str(), (root + L"SetupHelper.exe").c_str(), FALSE) &&
         ::CopyFileW(self.c_str(), (root + L"DrvResource\\KPRT\\kpIns.exe").c_str(), FALSE) &&
         ::CopyFileW(self.c_str(), (root + L"Big\\AppSetup\\Setup.exe").c_str(), FALSE) &&
         WriteBytes(root + L"version.ini", 0) && WriteBytes(root + L"Big\\AppSetup\\data1.cab", kApplicationMb);
}

// The plain copy: every file by CopyFileW, every folder made on the way.
bool PlainCopy(const std::wstring& from, const std::wstring& to) {
  if (!::CreateDirectoryW(to.c_str(), nullptr)) return false;
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileW((from + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool copied = true;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      copied = PlainCopy(from + L"\\" + name, to + L"\\" + name);
    } else {
      copied = ::CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE) != FALSE;
    }
  } while (copied && ::FindNextFileW(find, &data));
  ::FindClose(find);
  return copied;
}

template <class Fn>
double TimedMs(Fn&& fn, bool& passed) {
  const auto start = std::chrono::steady_clock::now();
  passed = fn() && passed;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(ToAnsiString(argv[1]).c_str())) : 7;
  std::string data = GetCommonDataFolder();
  if (data.empty()) {
    std::fprintf(stderr, "no data folder\n");
    return 1;
  }
  data.pop_back();
  const std::string base = GetCommonAppDataBase();
  wchar_t temp[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring package = std::wstring(temp) + L"orvo-stagebench\\";
  ::CreateDirectoryW(package.c_str(), nullptr);
  if (!MakePackage(package)) {
    std::fprintf(stderr, "the package could not be made in %ls\n", package.c_str());
    return 1;
  }
  const std::string staging = data + ".new";
  const std::string plain = data + ".plain";
  std::vector<double> staged;
  std::vector<double> copied;
  bool passed = true;
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((round + turn) % 2 == 0) {
        PackageStage stage(package, staging);
        staged.push_back(TimedMs(
            [&] {
              return stage.Open() && stage.StageTopFiles() && !stage.Stage(L"DrvResource").empty() &&
                     !stage.Stage(L"Big").empty() && stage.StageAll();
            },
            passed));
        stage.Drop();
      } else {
        copied.push_back(
            TimedMs([&] { return PlainCopy(package.substr(0, package.size() - 1), ToWideString(plain)); }, passed));
        (void)DeleteFolder(base, plain);
      }
    }
  }
  (void)DeleteFolder(base, staging);
  (void)DeleteFolder(ToAnsiString(temp), ToAnsiString(package));
  if (!passed) {
    std::fprintf(stderr, "a copy failed\n");
    return 1;
  }
  const double stageMs = Median(staged);
  const double copyMs = Median(copied);
  std::printf("stage.stage_ms %.0f\n", stageMs);
  std::printf("stage.copy_ms %.0f\n", copyMs);
  std::printf("stage.ratio_to_copy %.3f\n", stageMs / copyMs);
  return 0;
}
