#pragma once
// Names the suite shares with its applications' setup programs and with the system.

namespace suite {

// Suite key under HKEY_LOCAL_MACHINE (default registry view of the process).
inline constexpr char kSuiteKey[] = "SOFTWARE\\VINTRAL\\ORVO-SUITE_II\\";
inline constexpr char kKeystoneName[] = "Keystone";
inline constexpr wchar_t kKeystoneNameW[] = L"Keystone";
inline constexpr char kProductFolder[] = "Orvo Suite III";
// Below the common application data folder.
inline constexpr char kDataSubFolder[] = "VINTRAL\\Orvo Suite III\\";

}  // namespace suite
