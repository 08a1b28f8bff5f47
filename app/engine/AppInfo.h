#pragma once
// The application record: one per suite application, a plain structure copied by value. Row i of the
// application list always shows record i. Free of the Windows headers so that the run plan, which reads
// these records, also builds for the host: BOOL is a 32-bit int there too, and kAppInfoChars is MAX_PATH.

#include <cstdint>
#include <string>

inline constexpr int kAppInfoChars = 260;  // MAX_PATH, checked where the record is filled

// The record's name is fixed, a struct tag in the Win32 style.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
struct _ORVO_SUITE_APP_INFOW {
  int32_t nUnused;           // always 0
  int32_t bReboot;           // "Reboot" is not 0 (kept, not acted on)
  int32_t bUninstallReboot;  // "UninstallReboot" is not 0 (kept, not acted on)
  double dSize;              // install size in MB
  int32_t nAppID;            // "AppID"
  wchar_t szReserved1[kAppInfoChars];
  wchar_t szName[kAppInfoChars];              // internal name; also the application's registry sub-key
  wchar_t szDisplayName[kAppInfoChars];       // shown name
  wchar_t szVersion[kAppInfoChars];           // package version
  wchar_t szInstalledVersion[kAppInfoChars];  // empty when not installed
  wchar_t szIsSupported[kAppInfoChars];       // support library file name
  wchar_t szSetupIcon[kAppInfoChars];
  wchar_t szSetupPath[kAppInfoChars];  // setup program in the package; empty in uninstall mode
  wchar_t szReserved2[kAppInfoChars];
  int32_t bDowngradeNotify;  // "DowngradeNotify" is 1
  int32_t bHasUUID;          // "UUID" is not empty
};

using ORVO_SUITE_APP_INFOW = _ORVO_SUITE_APP_INFOW;

// An application from the selection to its step and back to its list row: its internal name (szName), which
// is also its sub-key of the suite key. Every identity is taken from a record, so names compare exactly.
struct AppId {
  std::wstring name;
  bool operator==(const AppId& other) const { return name == other.name; }
  bool operator!=(const AppId& other) const { return !(*this == other); }
};

inline AppId AppIdOf(const _ORVO_SUITE_APP_INFOW& record) { return AppId{record.szName}; }
