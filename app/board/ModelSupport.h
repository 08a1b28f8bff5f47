#pragma once
// Whether the suite may be set up on this motherboard: a forcing registry value, the board's ACPI MBIF
// description read through VnAcpi.dll beside the program, the processor signature, the board name.

#include <cstdint>
#include <functional>
#include <string>

class PackageStage;

[[nodiscard]] bool IsModelSupported();
// The same with VnAcpi.dll staged first and loaded from the stage.
[[nodiscard]] bool IsModelSupported(PackageStage& stage);
// CPUID rule: vendor EBX "Genu" and the signature above the stepping 0x306C or 0x4067.
[[nodiscard]] bool IsSupportedCpu();
// Board rule: the lower-cased SMBIOS baseboard product contains "zr71k".
[[nodiscard]] bool IsSupportedBoard();

[[nodiscard]] bool IsSupportedCpuSignature(uint32_t ebx0, uint32_t eax1);
[[nodiscard]] bool IsSupportedBoardName(const std::string& product);

// The registry data that forces the answer yes, byte for byte.
inline constexpr char kForceInstallValue[] = "ForceInstallOrvoSuite3";
inline constexpr char kForceInstallSentence[] = "We do know the outcome of a forced setup on our own PC boards.";

// What the decision asks of the machine beyond the registry and the library.
struct ModelProbes {
  std::function<bool()> isSupportedCpu;
  std::function<bool()> isSupportedBoard;
};

// The whole decision with the library at libraryPath (full path) and the given probes.
[[nodiscard]] bool IsModelSupported(const std::wstring& libraryPath, const ModelProbes& probes);
