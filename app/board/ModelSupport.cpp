#include "board/ModelSupport.h"

#include <windows.h>
// windows.h first
#include <cpuid.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "board/BoardInfo.h"
#include "engine/PackageFile.h"
#include "engine/PackageStage.h"
#include "engine/SuiteKeys.h"
#include "system/DllSearch.h"
#include "system/LogSink.h"
#include "system/ModuleExport.h"
#include "system/ProgramPath.h"
#include "system/Trace.h"
#include "system/UniqueHandle.h"
#include "system/WinRegistry.h"

namespace {

constexpr uint32_t kMbifBufferSize = 4096;
constexpr uint32_t kSupportedMbifVersion = 3;
constexpr uint32_t kSuiteItem = 0x60008;
constexpr uint32_t kOrvoSuite2Flag = 0x40;

// CPUID returns the vendor text little-endian, so "G" (0x47) is the lowest byte.
constexpr uint32_t kGenuEbx = 0x756E6547;  // "Genu"
constexpr uint32_t kSignatureHaswell = 0x306C;
constexpr uint32_t kSignatureBroadwell = 0x4067;

using AcpiInitFn = int(WINAPI*)();
using AcpiMbifFn = int(WINAPI*)(void* buffer, uint32_t* size);
using AcpiGetArgCountFn = int(WINAPI*)(void* buffer);
using AcpiFirstArgFn = void*(WINAPI*)(void* buffer);
using AcpiGetArgDataFn = void*(WINAPI*)(void* argument);
using AcpiGetItemFn = int(WINAPI*)(uint32_t item, uint32_t* value);

// The decision and the rule that made it, for the log. Only the rule: never the registry data.
bool Decided(bool supported, const std::string& rule) {
  rook::Log(std::string("Model support: ") + (supported ? "supported" : "not supported") + ", decided by " + rule);
  return supported;
}

// A missing key, a missing value or data that differs in a single character or in case gives
// false, and the normal decision goes on.
bool IsForcedByRegistry() {
  rook::RegAccessor key;
  if (!key.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey, true, false)) return false;
  std::string data;
  return key.ReadString(kForceInstallValue, data) && data == kForceInstallSentence;
}

// Steps of the MBIF query; false as soon as the library cannot describe the board, with the step that
// failed in failure.
bool ReadMbifVersion(HMODULE library, uint32_t& version, AcpiGetItemFn& getItem, std::string& failure) {
  // The exports are all resolved before the first call, so a library that lacks one is never
  // initialised.
  const auto init = rook::GetExport<AcpiInitFn>(library, "AcpiInit");
  const auto mbif = rook::GetExport<AcpiMbifFn>(library, "AcpiMbif");
  const auto argCount = rook::GetExport<AcpiGetArgCountFn>(library, "AcpiGetArgCount");
  const auto firstArg = rook::GetExport<AcpiFirstArgFn>(library, "AcpiFirstArg");
  const auto argData = rook::GetExport<AcpiGetArgDataFn>(library, "AcpiGetArgData");
  getItem = rook::GetExport<AcpiGetItemFn>(library, "AcpiGetItem");
  // Set ahead of each check, so that a plain return false already carries the step that failed.
  failure = "VnAcpi.dll lacking one of its exports";
  if (!init || !mbif || !argCount || !firstArg || !argData || !getItem) return false;

  failure = "AcpiInit failing";
  if (init() == 0) return false;
  uint8_t buffer[kMbifBufferSize] = {};
  uint32_t size = kMbifBufferSize;
  failure = "AcpiMbif failing";
  if (mbif(buffer, &size) == 0) return false;
  failure = "an MBIF package without arguments";
  if (argCount(buffer) < 1) return false;
  void* argument = firstArg(buffer);
  failure = "AcpiFirstArg failing";
  if (!argument) return false;
  const uint8_t* data = static_cast<const uint8_t*>(argData(argument));
  failure = "AcpiGetArgData failing";
  if (!data) return false;
  // Data inside our buffer must leave room for the version; data elsewhere is the library's own.
  failure = "MBIF data outside the buffer";
  // With 4096 bytes and a 4-byte version, offset 4092 is the last that passes; 4093 would read
  // past the end.
  if (data >= buffer && data < buffer + kMbifBufferSize && data + sizeof(version) > buffer + kMbifBufferSize)
    return false;
  // Copied bytewise because data need not be aligned for a uint32_t.
  std::memcpy(&version, data, sizeof(version));
  failure.clear();
  return true;
}

bool DecideWithLibrary(const std::wstring& libraryPath, const ModelProbes& probes) {
  // Held from its check until it is loaded: what runs is what was checked.
  HeldPackageFile file(libraryPath);
  if (file.Refused()) return Decided(false, "VnAcpi.dll refused");
  rook::ScopedModule library(file.Usable() ? rook::LoadLibraryFromPath(libraryPath) : nullptr);
  // The message below reads the system error, and no load was tried that could have set it.
  if (!file.Usable()) ::SetLastError(file.Error());
  file.Release();
  if (!library) {
    return Decided(false, "VnAcpi.dll not loading (system error " + std::to_string(::GetLastError()) + ")");
  }
  uint32_t version = 0;
  AcpiGetItemFn getItem = nullptr;
  std::string failure;
  // On success getItem is not null, but it points into the library and is valid only while the
  // library stays loaded.
  if (!ReadMbifVersion(library.Get(), version, getItem, failure)) return Decided(false, failure);

  // Exactly 3 counts; a higher version is refused like a lower one.
  bool supported = version == kSupportedMbifVersion;
  if (supported) rook::Trace("MBIF version = 3");
  std::string rule = "MBIF version " + std::to_string(version) + " (3 is supported)";
  // If the item cannot be read, the version's answer stands. An item of 0x41 has the flag (0x41 &
  // 0x40 is 0x40), 0x3F does not.
  uint32_t item = 0;
  // The flag overrides the version: a flagged board needs a matching processor or board name.
  if (getItem(kSuiteItem, &item) != 0 && (item & kOrvoSuite2Flag) != 0) {
    rook::Trace("Orvo Suite II flag is set");
    supported = false;
    rule = "the board's flag 0x40 with neither a supported processor nor a supported board name";
    // Calling an empty std::function throws, so each probe is tested first; a missing one counts
    // as no. The board name is read only when the processor does not match.
    if (probes.isSupportedCpu && probes.isSupportedCpu()) {
      rook::Trace("IsIntel8And9XXCpu");
      supported = true;
      rule = "the board's flag 0x40 and a supported processor";
    } else if (probes.isSupportedBoard && probes.isSupportedBoard()) {
      rook::Trace("IsTOVA");
      supported = true;
      rule = "the board's flag 0x40 and a supported board name";
    }
  }
  rook::Trace("bSupportOrvo_Suite_III = %d", supported ? 1 : 0);
  return Decided(supported, rule);
}

// Empty when the program folder is unknown, which IsModelSupported turns into a refusal instead of
// loading by bare file name.
std::wstring LibraryBesideProgram() {
  const std::wstring folder = GetProgramFolderW();
  return folder.empty() ? std::wstring() : folder + L"VnAcpi.dll";
}

}  // namespace

bool IsSupportedCpuSignature(uint32_t ebx0, uint32_t eax1) {
  if (ebx0 != kGenuEbx) return false;
  // Drops the four stepping bits: 0x306C3 becomes 0x306C and passes, 0x306D4 becomes 0x306D and
  // does not.
  const uint32_t signature = eax1 >> 4;
  return signature == kSignatureHaswell || signature == kSignatureBroadwell;
}

bool IsSupportedCpu() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid_count(0, 0, eax, ebx, ecx, edx);
  // Saved now because the next CPUID call overwrites ebx.
  const uint32_t ebx0 = ebx;
  __cpuid_count(1, 0, eax, ebx, ecx, edx);
  return IsSupportedCpuSignature(ebx0, eax);
}

bool IsSupportedBoardName(const std::string& product) {
  std::string lower = product;
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char above 0x7F may be.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("zr71k") != std::string::npos;
}

bool IsSupportedBoard() { return IsSupportedBoardName(ReadBaseBoardProduct()); }

bool IsModelSupported(const std::wstring& libraryPath, const ModelProbes& probes) {
  // Comes before the path check, so a forced setup needs no library at all.
  if (IsForcedByRegistry()) return Decided(true, "the forcing registry value " + std::string(kForceInstallValue));
  if (libraryPath.empty()) return Decided(false, "no path for VnAcpi.dll");
  return DecideWithLibrary(libraryPath, probes);
}

bool IsModelSupported() {
  return IsModelSupported(LibraryBesideProgram(), ModelProbes{&IsSupportedCpu, &IsSupportedBoard});
}

bool IsModelSupported(PackageStage& stage) {
  const ModelProbes probes{&IsSupportedCpu, &IsSupportedBoard};
  // A forced answer loads nothing: nothing to stage.
  if (IsForcedByRegistry()) return IsModelSupported(std::wstring(), probes);
  bool refused = false;
  std::wstring library = stage.Stage(L"VnAcpi.dll", &refused);
  if (refused) return Decided(false, "VnAcpi.dll refused");
  // One that could not be staged (it is missing) fails to load where it would lie, and is told so.
  if (library.empty()) library = stage.Root() + L"VnAcpi.dll";
  return IsModelSupported(library, probes);
}
