/*
 * Builds the suite's folder path below the common application data folder and tries to create its
 * missing directories before returning it.
 */
#include "DataFolder.h"

#include <windows.h>
// windows.h first
#include <imagehlp.h>
#include <shlobj.h>

#include "SuiteKeys.h"

std::string GetCommonDataFolder() {
  char base[MAX_PATH] = {};
  if (!::SHGetSpecialFolderPathA(nullptr, base, CSIDL_COMMON_APPDATA, FALSE)) base[0] = '\0';
  std::string folder = base;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  folder += suite::kDataSubFolder;
  ::MakeSureDirectoryPathExists(folder.c_str());
  return folder;
}
