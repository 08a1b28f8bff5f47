#include "engine/SetupManager.h"

#include <windows.h>
// windows.h first
#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "engine/InstalledState.h"
#include "engine/PackageFile.h"
#include "engine/PackageStage.h"
#include "engine/RunPlan.h"
#include "engine/SuiteKeys.h"
#include "fileutl/WinFileFind.h"
#include "system/Assert.h"
#include "system/DllSearch.h"
#include "system/FileExists.h"
#include "system/IniAccess.h"
#include "system/LogSink.h"
#include "system/ModuleExport.h"
#include "system/ProgramPath.h"
#include "system/ShellLibrary.h"
#include "system/TextConv.h"
#include "system/UniqueHandle.h"
#include "system/WinRegistry.h"

// CopyField binds to arrays of exactly MAX_PATH characters, and the display-name query clears and
// terminates that many, so a record with another field size must not compile.
static_assert(kAppInfoChars == MAX_PATH, "a record's text fields hold MAX_PATH characters");

namespace {

// Longest text kept in a record field.
constexpr size_t kFieldChars = 255;
constexpr char kInstallShieldInfo[] =
    "InstallShield Installation Information\\{E6931688-DA2B-4E16-8539-3D323D69C677}\\setup.ini";

using IsSupportedFn = int(WINAPI*)();
using DisplayNameFn = void(WINAPI*)(wchar_t*);

// Cuts longer text to 255 characters and ends it there. Characters behind the terminator keep
// their old value, which is one reason records start zero-filled.
void CopyField(wchar_t (&field)[MAX_PATH], const std::wstring& text) {
  const size_t n = text.size() < kFieldChars ? text.size() : kFieldChars;
  std::wmemcpy(field, text.data(), n);
  field[n] = L'\0';
}

void CopyField(wchar_t (&field)[MAX_PATH], const std::string& narrow) { CopyField(field, ToWideString(narrow)); }

void LogApp(const wchar_t* what, const _ORVO_SUITE_APP_INFOW& info) {
  rook::Log(std::wstring(what) + info.szName + L" (" + info.szDisplayName + L"): package version " + info.szVersion +
            L", installed version " + (info.szInstalledVersion[0] != L'\0' ? info.szInstalledVersion : L"none"));
}

// "120MB", "MB120", "12.5 MB": M and B stripped from both ends, the rest read as megabytes.
double ParseSize(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == 'M' || text[begin] == 'B')) ++begin;
  while (end > begin && (text[end - 1] == 'M' || text[end - 1] == 'B')) --end;
  const std::string number = text.substr(begin, end - begin);
  // The system runtime's reader of decimal numbers: the C99 one of the MinGW runtime, with hexadecimal and
  // infinite forms no package uses, would cost the program ten kilobytes.
  return std::atof(number.c_str());
}

// A support library is loaded only by a bare file name inside its own AppSetup folder: no folders, no
// parent references, no drive or stream.
bool IsBareFileName(const std::string& name) {
  // An empty name fails too, which is how an application without a support library is passed as
  // supported. Two dots in a row are refused anywhere, so "a..dll" is not accepted either.
  return !name.empty() && name.find_first_of("\\/:") == std::string::npos && name.find("..") == std::string::npos;
}

// Asks the application's support library whether it runs here, and for its display name. A library that
// is missing, does not load or lacks an export leaves the application supported and its name unchanged.
// With a stage, the library alone is staged (below its package folder's path) and loaded from there: what
// lies beside it in the package is never found.
bool QuerySupportLibrary(const std::wstring& root, const std::wstring& appFolder, _ORVO_SUITE_APP_INFOW& info,
                         PackageStage* stage) {
  const std::string name = ToAnsiString(info.szIsSupported);
  if (!IsBareFileName(name)) return true;
  const std::wstring relative = appFolder + L"\\AppSetup\\" + info.szIsSupported;
  bool refused = false;
  const std::wstring path = stage != nullptr ? stage->Stage(relative, &refused) : root + relative;
  // A refused one stops the start (told already); one that could not be staged is missing.
  if (path.empty()) return true;
  // Held from its check until it is loaded: what runs is what was checked. A refused one stops the start.
  HeldPackageFile file(path);
  if (!file.Usable()) return true;
  // No error box for a library that cannot be loaded.
  const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  rook::ScopedModule library(rook::LoadLibraryFromPath(path));
  ::SetErrorMode(oldMode);
  file.Release();
  if (!library) return true;
  bool supported = true;
  if (const auto isSupported = rook::GetExport<IsSupportedFn>(library.Get(), "IsSupported")) {
    supported = (static_cast<unsigned>(isSupported()) & 0xFFu) != 0;
  }
  if (const auto displayName = rook::GetExport<DisplayNameFn>(library.Get(), "DisplayName")) {
    std::wmemset(info.szDisplayName, L'\0', MAX_PATH);
    displayName(info.szDisplayName);
    info.szDisplayName[MAX_PATH - 1] = L'\0';
  }
  return supported;
}

// Ending in a backslash; empty when the lookup failed.
std::string ProgramFilesFolder() { return rook::SpecialFolderPath(CSIDL_PROGRAM_FILES); }

}  // namespace

CSetupManager::CSetupManager(bool uninstallMode, PackageStage* stage) : m_keystone{} {
  m_bUninstallMode = uninstallMode;
  m_stage = stage;
  // Wide: a package folder named outside the ANSI code page is still the one the installers run from.
  Init(GetProgramFolderW());
}

CSetupManager::CSetupManager(const std::string& packageRoot, bool uninstallMode)
    : CSetupManager(ToWideString(packageRoot), uninstallMode) {}

CSetupManager::CSetupManager(const std::wstring& packageRoot, bool uninstallMode, PackageStage* stage) : m_keystone{} {
  m_bUninstallMode = uninstallMode;
  m_stage = stage;
  Init(packageRoot);
}

CSetupManager::~CSetupManager() { m_operation.reset(); }

void CSetupManager::Init(const std::wstring& packageRoot) {
  const std::string root = ReadRootPath();
  if (!root.empty()) {
    m_rootPath = root;
    m_bRootFromRegistry = true;
  } else {
    m_rootPath = ProgramFilesFolder() + "VINTRAL\\" + suite::kProductFolder + "\\";
  }
  rook::Log("Install folder: " + m_rootPath + (m_bRootFromRegistry ? " (recorded by an earlier install)" : ""));
  if (m_bUninstallMode) {
    m_bLoaded = LoadInstalledApps();
    m_operation = std::make_unique<UnInstallOperation>();
  } else {
    rook::Log(L"Package: " + packageRoot);
    ScanPackage(packageRoot);
    m_operation = std::make_unique<InstallOperation>(m_stage);
  }
}

SetupResult CSetupManager::Execute(const std::wstring& target, bool removeAll) {
  return m_operation->Execute(target, removeAll);
}

uint32_t CSetupManager::GetAppCount() const { return static_cast<uint32_t>(m_apps.size()); }

// Hands out a copy, so changes a caller makes to it do not reach the engine's record.
_ORVO_SUITE_APP_INFOW CSetupManager::GetAppInfo(int32_t index) const {
  ORVO_ASSERT(index >= 0 && static_cast<size_t>(index) < m_apps.size());
  return m_apps[static_cast<size_t>(index)];
}

_ORVO_SUITE_APP_INFOW CSetupManager::GetKeystoneInfo() const { return m_keystone; }

std::string CSetupManager::GetRootPath() const { return m_rootPath; }

// Changes only the path held in memory and does not look at m_bRootFromRegistry; callers ask
// IsRootPathFixed first.
void CSetupManager::SetRootPath(const std::string& path) { m_rootPath = path; }

bool CSetupManager::IsRootPathFixed() const { return m_bRootFromRegistry; }

void CSetupManager::ScanPackage(const std::wstring& root) {
  m_apps.clear();
  std::vector<std::wstring> entries;
  {
    WIN32_FIND_DATAW data;
    const rook::ScopedFindHandle find(::FindFirstFileW((root + L"*").c_str(), &data));
    if (find) {
      do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) entries.push_back(data.cFileName);
      } while (::FindNextFileW(find.Get(), &data));
    }
  }
  for (const std::wstring& entry : entries) {
    if (entry == L"." || entry == L".." || entry == L"DrvResource" || entry == L"ImageResource") continue;

    const std::wstring appSetupFolder = root + entry + L"\\AppSetup\\";
    _ORVO_SUITE_APP_INFOW info = {};
    if (!ReadAppSetupIni(appSetupFolder + L"AppSetup.ini", info)) continue;
    if (!QuerySupportLibrary(root, entry, info, m_stage)) {
      rook::Log(L"Left out, its support library says it does not run here: " + std::wstring(info.szName));
      continue;
    }
    std::wstring setupPath = appSetupFolder + L"Setup.exe";
    if (setupPath.size() >= MAX_PATH) setupPath.resize(MAX_PATH - 1);
    std::wcscpy(info.szSetupPath, setupPath.c_str());

    if (std::wcscmp(info.szName, suite::kKeystoneNameW) != 0) {
      LogApp(L"Application ", info);
      m_apps.push_back(info);
    } else if (IsKeystoneToInstall(info)) {
      // By code units: a "3.0.10" package sorts below an installed "3.0.9" and leaves the slot empty.
      LogApp(L"Central application, to be installed: ", info);
      m_keystone = info;
    } else {
      LogApp(L"Central application, older than the installed one, left alone: ", info);
    }
  }
}

bool CSetupManager::ReadAppSetupIni(const std::string& path, _ORVO_SUITE_APP_INFOW& info) {
  return ReadAppSetupIni(ToWideString(path), info);
}

bool CSetupManager::ReadAppSetupIni(const std::wstring& path, _ORVO_SUITE_APP_INFOW& info) {
  if (!rook::FileExists(path)) return false;
  const auto text = [&path](const wchar_t* key, const std::wstring& def) {
    return ReadIniStringW(path, L"Setup", key, def);
  };
  const auto number = [&path](const wchar_t* key) {
    return static_cast<int>(::GetPrivateProfileIntW(L"Setup", key, 0, path.c_str()));
  };
  const std::wstring name = text(L"Name", L"");
  CopyField(info.szName, name);
  // The internal name stands in when the description gives no display name.
  CopyField(info.szDisplayName, text(L"DisplayName", name));
  CopyField(info.szVersion, text(L"Version", L""));
  CopyField(info.szIsSupported, text(L"IsSupported", L""));
  // Only the value 1 sets this flag, whereas the reboot flags take any non-zero number: a 2 here
  // means false, a 2 under "Reboot" means true. Missing keys read as 0.
  info.bDowngradeNotify = number(L"DowngradeNotify") == 1;
  info.bHasUUID = !text(L"UUID", L"").empty();
  info.bReboot = number(L"Reboot") != 0;
  info.bUninstallReboot = number(L"UninstallReboot") != 0;
  info.nAppID = number(L"AppID");
  info.dSize = ParseSize(ToAnsiString(text(L"Size", L"")));
  CopyField(info.szSetupIcon, text(L"SetupIcon", L""));

  std::string appName = ToAnsiString(info.szName);
  // The record's name is at most 255 wide characters, but in a multi-byte code page its narrow
  // form can be longer, so it is limited again before the registry lookup.
  if (appName.size() > MAX_PATH) appName.resize(MAX_PATH);
  const std::string installed = ReadAppRegValue(appName, "AppSetup");
  // More than three characters means more than a drive root such as "C:\". Without a usable folder
  // or description file there, szInstalledVersion stays empty, which counts as not installed.
  if (installed.size() > 3) {
    const std::string installedIni = installed + "\\AppSetup.ini";
    if (rook::FileExists(installedIni)) {
      gs::IniAccessor copy;
      copy.Open(installedIni);
      std::string version;
      copy.ReadString("Setup", "Version", "", version);
      CopyField(info.szInstalledVersion, version);
    }
  }
  return true;
}

bool CSetupManager::LoadInstalledApps() {
  m_apps.clear();
  m_registeredApps = 0;
  std::vector<std::string> names;
  {
    rook::RegAccessor suiteKey;
    if (!suiteKey.OpenForRead(HKEY_LOCAL_MACHINE, suite::kSuiteKey)) {
      rook::Log("No suite key HKEY_LOCAL_MACHINE\\" + std::string(suite::kSuiteKey));
      return false;
    }
    // A key whose sub-keys cannot be listed holds no application we could uninstall.
    if (!suiteKey.SubKeyNames(names)) names.clear();
  }
  for (const std::string& name : names) {
    std::string folder = ReadAppRegValue(name, "AppSetup");
    if (folder.empty()) continue;
    if (ReadAppRegValue(name, "Uninstall").empty()) continue;
    ++m_registeredApps;
    if (folder.back() != '\\') folder += '\\';
    _ORVO_SUITE_APP_INFOW info = {};
    if (!ReadAppSetupIni(folder + "AppSetup.ini", info)) {
      // Still uninstalled, by its name: the suite goes only once nothing of it is registered.
      if (name == suite::kKeystoneName) std::wcscpy(m_keystone.szName, suite::kKeystoneNameW);
      continue;
    }
    LogApp(L"Installed: ", info);
    if (std::wcscmp(info.szName, suite::kKeystoneNameW) != 0) {
      m_apps.push_back(info);
    } else {
      m_keystone = info;
    }
  }
  return true;
}

void CSetupManager::CopySetupIni(int32_t index) {
  ORVO_ASSERT(index >= 0 && static_cast<size_t>(index) < m_apps.size());
  const std::wstring packagePath = m_apps[static_cast<size_t>(index)].szSetupPath;
  // Read where its setup ran from: the staged copy, checked.
  const std::wstring setupPath = m_stage != nullptr ? m_stage->StageContaining(packagePath) : packagePath;
  if (setupPath.empty()) return;
  const std::wstring source = setupPath.substr(0, setupPath.find_last_of(L'\\') + 1) + L"Setup.ini";
  if (!rook::FileExists(source)) return;
  const std::string programFiles = ProgramFilesFolder();
  if (programFiles.empty()) return;
  // A missing target folder means the application did not register with InstallShield: nothing to do.
  ::CopyFileW(source.c_str(), ToWideString(programFiles + kInstallShieldInfo).c_str(), FALSE);
}
