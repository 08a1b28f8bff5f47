#pragma once
// The application record: one per suite application, a plain structure copied by value. Row i of the
// application list always shows record i.

#include <windows.h>

#include <cstdint>

// The record's name is fixed, a struct tag in the Win32 style.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
struct _ORVO_SUITE_APP_INFOW {
  int32_t nUnused;        // always 0
  BOOL bReboot;           // "Reboot" is not 0 (kept, not acted on)
  BOOL bUninstallReboot;  // "UninstallReboot" is not 0 (kept, not acted on)
  double dSize;           // install size in MB
  int32_t nAppID;         // "AppID"
  wchar_t szReserved1[MAX_PATH];
  wchar_t szName[MAX_PATH];              // internal name; also the application's registry sub-key
  wchar_t szDisplayName[MAX_PATH];       // shown name
  wchar_t szVersion[MAX_PATH];           // package version
  wchar_t szInstalledVersion[MAX_PATH];  // empty when not installed
  wchar_t szIsSupported[MAX_PATH];       // support library file name
  wchar_t szSetupIcon[MAX_PATH];
  wchar_t szSetupPath[MAX_PATH];  // setup program in the package; empty in uninstall mode
  wchar_t szReserved2[MAX_PATH];
  BOOL bDowngradeNotify;  // "DowngradeNotify" is 1
  BOOL bHasUUID;          // "UUID" is not empty
};

using ORVO_SUITE_APP_INFOW = _ORVO_SUITE_APP_INFOW;
