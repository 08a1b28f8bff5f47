// Substitute for an application's own silent setup program, copied into a package as
// "<app>\AppSetup\Setup.exe". Accepts exactly:
//   install:    -s -f2"<install.log>"
//   uninstall:  -s -u [-removeall ]-f1"<setup.iss>"
// Install puts the AppSetup folder under <RootPath or Program Files\VINTRAL\Orvo Suite III>\<Name>\AppSetup\,
// itself as <Name>\Uninstall.exe with setup.iss beside it, and the values "AppSetup" and "Uninstall" under
// the suite key's <Name> sub-key; then it appends a line to install.log. Uninstall removes all of that and
// deletes setup.iss last of its files.
// Knobs in section [Substitute] of its AppSetup.ini (the installed copy for an uninstall):
//   RunMs=<ms it runs>  ExitCode=<n>  LingerMs=<ms a Set????.tmp copy of itself lives in %TEMP%>
//   KeepAnswerFile=1 (uninstall leaves setup.iss)  NoRegistration=1 (install writes neither registry value)
//   BusyRuns=<n> (its first n installs or uninstalls end at once with 1618, doing nothing, as a setup does
//   while another installation keeps Windows Installer busy; counted in %TEMP%\OrvoBusy_<Name>.count)
//   FillFile=<path> FillKeepKb=<n> (once installed, writes the file until its drive has at most n KB free, as
//   another program filling the disk during the run)
//   LoadLibrary=<bare name> (an install first loads that library by its bare name, which finds one beside the
//   program before the system's, as a setup's imports do, and notes whether one was found)
// An install whose copy of itself finds the install folder's disk full registers nothing and ends with 1603.
// Other command lines are recorded and end with exit code 87.
#include <windows.h>
// windows.h first
#include <shlobj.h>

#include <cwchar>
#include <string>

#include "ToolLog.h"

namespace {

constexpr wchar_t kSuiteKey[] = L"SOFTWARE\\VINTRAL\\ORVO-SUITE_II\\";
constexpr int kBadCommandLine = 87;
constexpr int kInstallFailure = 1603;

struct Knobs {
  std::wstring name;
  std::wstring version;
  DWORD runMs = 0;
  DWORD lingerMs = 0;
  int exitCode = 0;
  bool keepAnswerFile = false;
  bool noRegistration = false;
  int busyRuns = 0;
  std::wstring fillFile;
  DWORD fillKeepKb = 0;
  std::wstring loadLibrary;
};

std::wstring IniString(const std::wstring& ini, const wchar_t* section, const wchar_t* key) {
  wchar_t value[1024] = {};
  ::GetPrivateProfileStringW(section, key, L"", value, 1024, ini.c_str());
  return value;
}

Knobs ReadKnobs(const std::wstring& ini) {
  Knobs k;
  k.name = IniString(ini, L"Setup", L"Name");
  k.version = IniString(ini, L"Setup", L"Version");
  k.runMs = ::GetPrivateProfileIntW(L"Substitute", L"RunMs", 0, ini.c_str());
  k.lingerMs = ::GetPrivateProfileIntW(L"Substitute", L"LingerMs", 0, ini.c_str());
  k.exitCode = static_cast<int>(::GetPrivateProfileIntW(L"Substitute", L"ExitCode", 0, ini.c_str()));
  k.keepAnswerFile = ::GetPrivateProfileIntW(L"Substitute", L"KeepAnswerFile", 0, ini.c_str()) == 1;
  k.noRegistration = ::GetPrivateProfileIntW(L"Substitute", L"NoRegistration", 0, ini.c_str()) == 1;
  k.busyRuns = static_cast<int>(::GetPrivateProfileIntW(L"Substitute", L"BusyRuns", 0, ini.c_str()));
  k.fillFile = IniString(ini, L"Substitute", L"FillFile");
  k.fillKeepKb = ::GetPrivateProfileIntW(L"Substitute", L"FillKeepKb", 0, ini.c_str());
  k.loadLibrary = IniString(ini, L"Substitute", L"LoadLibrary");
  return k;
}

// The command line without the program's own token.
std::wstring Arguments() {
  const wchar_t* p = ::GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p != L'\0' && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p != L'\0' && *p != L' ') ++p;
  }
  while (*p == L' ') ++p;
  return p;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// <switch>"<path>" with nothing after the closing quote.
bool QuotedTail(const std::wstring& text, const std::wstring& sw, std::wstring& path) {
  if (!StartsWith(text, sw + L"\"") || text.size() < sw.size() + 2 || text.back() != L'"') return false;
  path = text.substr(sw.size() + 1, text.size() - sw.size() - 2);
  return !path.empty() && path.find(L'"') == std::wstring::npos;
}

std::wstring RootFolder() {
  wchar_t root[MAX_PATH] = {};
  DWORD size = sizeof root - sizeof(wchar_t);
  std::wstring key = kSuiteKey;
  key.pop_back();
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"RootPath", RRF_RT_REG_SZ, nullptr, root, &size) ==
          ERROR_SUCCESS &&
      root[0] != L'\0') {
    std::wstring r = root;
    if (r.back() != L'\\') r += L'\\';
    return r;
  }
  wchar_t programFiles[MAX_PATH] = {};
  ::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, programFiles);
  return std::wstring(programFiles) + L"\\VINTRAL\\Orvo Suite III\\";
}

void CopyFolderFiles(const std::wstring& from, const std::wstring& to) {
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW((from + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ::CreateDirectoryW((to + name).c_str(), nullptr);
      CopyFolderFiles(from + name + L"\\", to + name + L"\\");
    } else if (name.size() < 4 || name.compare(name.size() - 4, 4, L".log") != 0) {
      ::CopyFileW((from + name).c_str(), (to + name).c_str(), FALSE);
    }
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
}

void DeleteFolderTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW((folder + L"*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteFolderTree(folder + name + L"\\");
      } else {
        ::SetFileAttributesW((folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW((folder + name).c_str());
      }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(folder.c_str());
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes, bool append) {
  HANDLE h = ::CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(h);
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

constexpr int kInstallInProgress = 1618;

// Whether this run is one of the first busyRuns of the application: each counts itself in a file.
bool EndsBusy(const Knobs& k) {
  if (k.busyRuns <= 0) return false;
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  const std::wstring counter = std::wstring(temp) + L"OrvoBusy_" + k.name + L".count";
  const int runs = static_cast<int>(::GetPrivateProfileIntW(L"Busy", L"Runs", 0, counter.c_str()));
  ::WritePrivateProfileStringW(L"Busy", L"Runs", std::to_wstring(runs + 1).c_str(), counter.c_str());
  return runs < k.busyRuns;
}

// A copy of itself named Set<4 hex digits>.tmp in %TEMP%, running for ms, as a setup's helper does.
void StartLingeringCopy(DWORD ms) {
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  for (DWORD n = ::GetCurrentProcessId() & 0xFFFF, tries = 0; tries < 16; ++tries, n = (n + 1) & 0xFFFF) {
    wchar_t name[16];
    wsprintfW(name, L"Set%04X.tmp", n);
    const std::wstring copy = std::wstring(temp) + name;
    if (!::CopyFileW(toollog::ModulePath().c_str(), copy.c_str(), FALSE)) continue;  // in use: next name
    std::wstring cmd = L"\"" + copy + L"\" -linger " + std::to_wstring(ms);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (::CreateProcessW(copy.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, temp, &si, &pi)) {
      ::CloseHandle(pi.hThread);
      ::CloseHandle(pi.hProcess);
    }
    return;
  }
}

// Writes path until its drive has at most keepKb free (or no more can be written).
void FillDisk(const std::wstring& path, DWORD keepKb) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  static char block[4096];
  for (;;) {
    ULARGE_INTEGER free = {};
    if (!::GetDiskFreeSpaceExW(path.substr(0, 3).c_str(), nullptr, nullptr, &free) || free.QuadPart <= keepKb * 1024ull)
      break;
    const DWORD chunk = free.QuadPart - keepKb * 1024ull >= sizeof block ? sizeof block : 512;
    DWORD written = 0;
    if (!::WriteFile(file, block, chunk, &written, nullptr) || written == 0) break;
  }
  ::CloseHandle(file);
}

int Install(const std::wstring& logPath) {
  const std::wstring own = toollog::ModuleFolder();
  const Knobs k = ReadKnobs(own + L"AppSetup.ini");
  if (EndsBusy(k)) return kInstallInProgress;
  if (!k.loadLibrary.empty()) {
    const HMODULE library = ::LoadLibraryW(k.loadLibrary.c_str());
    toollog::RecordNote(k.loadLibrary + (library != nullptr ? L" found" : L" not found"));
    if (library != nullptr) ::FreeLibrary(library);
  }
  if (k.lingerMs > 0) StartLingeringCopy(k.lingerMs);
  ::Sleep(k.runMs);
  if (k.name.empty()) {
    toollog::RecordNote(L"no Name in AppSetup.ini");
    return 2;
  }
  const std::wstring installDir = RootFolder() + k.name + L"\\";
  const std::wstring appSetup = installDir + L"AppSetup";
  ::SHCreateDirectoryExW(nullptr, appSetup.c_str(), nullptr);
  CopyFolderFiles(own, appSetup + L"\\");
  if (!::CopyFileW(toollog::ModulePath().c_str(), (installDir + L"Uninstall.exe").c_str(), FALSE) &&
      (::GetLastError() == ERROR_DISK_FULL || ::GetLastError() == ERROR_HANDLE_DISK_FULL)) {
    // As a real setup does on a full disk: it fails and registers nothing.
    toollog::RecordNote(L"install folder full: " + installDir);
    return kInstallFailure;
  }
  WriteFileBytes(installDir + L"setup.iss", "[InstallShield Silent]\r\nVersion=v7.00\r\nFile=Response File\r\n", false);

  HKEY key = nullptr;
  if (!k.noRegistration && ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kSuiteKey + k.name).c_str(), 0, nullptr, 0, KEY_WRITE,
                                             nullptr, &key, nullptr) == ERROR_SUCCESS) {
    const std::wstring uninstaller = installDir + L"Uninstall.exe";
    ::RegSetValueExW(key, L"AppSetup", 0, REG_SZ, reinterpret_cast<const BYTE*>(appSetup.c_str()),
                     static_cast<DWORD>((appSetup.size() + 1) * sizeof(wchar_t)));
    ::RegSetValueExW(key, L"Uninstall", 0, REG_SZ, reinterpret_cast<const BYTE*>(uninstaller.c_str()),
                     static_cast<DWORD>((uninstaller.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
  }
  WriteFileBytes(logPath, Utf8(k.name + L" " + k.version + L" installed into " + installDir) + "\r\n", true);
  if (!k.fillFile.empty()) FillDisk(k.fillFile, k.fillKeepKb);
  return k.exitCode;
}

int Uninstall() {
  const std::wstring installDir = toollog::ModuleFolder();
  const Knobs k = ReadKnobs(installDir + L"AppSetup\\AppSetup.ini");
  if (EndsBusy(k)) return kInstallInProgress;
  if (k.lingerMs > 0) StartLingeringCopy(k.lingerMs);
  ::Sleep(k.runMs);
  if (k.name.empty()) {
    toollog::RecordNote(L"no installed AppSetup.ini");
    return 2;
  }
  DeleteFolderTree(installDir + L"AppSetup\\");
  const std::wstring keyPath = kSuiteKey + k.name;
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, keyPath.c_str());
  ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath.c_str());
  // A running program cannot be deleted, but it can be moved out of the way.
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  const std::wstring parked = std::wstring(temp) + L"OrvoUninst_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                              std::to_wstring(::GetTickCount()) + L".exe";
  ::MoveFileExW(toollog::ModulePath().c_str(), parked.c_str(), MOVEFILE_REPLACE_EXISTING);
  ::DeleteFileW((installDir + L"Uninstall.exe.log").c_str());
  // The answer file goes last: its disappearance tells the caller the uninstall has finished.
  if (!k.keepAnswerFile) ::DeleteFileW((installDir + L"setup.iss").c_str());
  ::RemoveDirectoryW(installDir.c_str());
  return k.exitCode;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  toollog::RecordStart();
  const std::wstring args = Arguments();
  std::wstring path;
  if (StartsWith(args, L"-linger ")) {
    ::Sleep(static_cast<DWORD>(std::wcstoul(args.c_str() + 8, nullptr, 10)));
    return 0;
  }
  if (QuotedTail(args, L"-s -f2", path)) return Install(path);
  if (QuotedTail(args, L"-s -u -f1", path) || QuotedTail(args, L"-s -u -removeall -f1", path)) return Uninstall();
  toollog::RecordNote(L"bad command line");
  return kBadCommandLine;
}
