#include "Common.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <vector>

#include "system/Clock.h"
#include "system/ComPtr.h"
#include "system/FileExists.h"
#include "system/ProgramPath.h"
#include "system/UniqueHandle.h"
#include "system/WinRegistry.h"

MessageBoxProc g_pfnMessageBox = ::MessageBoxA;

namespace {

constexpr wchar_t kHelperServiceClass[] = L"{BC50CF2A-E12C-4F18-90CE-714CC8600CEE}";
constexpr char kHelperServiceKey[] = "SOFTWARE\\VINTRAL\\KPRT";

// The full form of a path; empty when it does not fit limit characters (terminator included).
std::string FullPath(const std::string& path, DWORD limit) {
  std::vector<char> buffer(limit);
  const DWORD length = ::GetFullPathNameA(path.c_str(), limit, buffer.data(), nullptr);
  if (length == 0 || length >= limit) return {};
  return std::string(buffer.data(), length);
}

// The shell's file operations take lists ended by a second zero.
std::string ShellList(const std::string& path) { return path + '\0'; }

}  // namespace

void RunProgram(const std::wstring& path, const std::wstring& params, bool wait, bool show) {
  // Wide process functions: neither a 259-character limit on the command line nor characters outside
  // the ANSI code page in the package folder make the start fail.
  std::wstring commandLine = L"\"" + path + L"\" " + params;
  const size_t slash = path.find_last_of(L'\\');
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  if (!folder.empty()) ::SetCurrentDirectoryW(folder.c_str());

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show ? SW_SHOWNORMAL : SW_HIDE);
  PROCESS_INFORMATION info = {};
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    char text[64];
    std::snprintf(text, sizeof text, "CreateProcess failed (%d).\n", static_cast<int>(::GetLastError()));
    g_pfnMessageBox(nullptr, text, "Error", MB_OK);
    return;
  }
  rook::ScopedHandle process(info.hProcess);
  rook::ScopedHandle thread(info.hThread);
  rook::GetClock().Sleep(200);
  if (wait) {
    rook::GetClock().Wait(process.Get(), INFINITE);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.Get(), &exitCode);
  }
}

void RunDriverInstallers(const std::wstring& packageFolder) {
  RunProgram(packageFolder + L"SetupHelper.exe", packageFolder, true, false);
  // The parameter text starts with a space of its own: the command lines hold two before "-i".
  RunProgram(packageFolder + L"DrvResource\\VNIO2\\InstDrv.exe", L" -i", true, false);
  RunProgram(packageFolder + L"DrvResource\\VNIO3\\InstDrv.exe", L" -i", true, false);
  rook::GetClock().Sleep(100);
  RunProgram(packageFolder + L"DrvResource\\KPRT\\kpIns.exe", L"", true, false);
}

DWORD WINAPI DriverInstallThread(LPVOID /*form*/) {
  try {
    RunDriverInstallers(GetProgramFolderW());
  } catch (...) {
    // Nothing may cross the thread boundary; the installers are best effort anyway.
  }
  return 1;
}

bool IsHelperServiceAvailable() {
  CLSID clsid = {};
  if (FAILED(::CLSIDFromString(kHelperServiceClass, &clsid))) return false;
  rook::ComPtr<IUnknown> object;
  const HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, object.Receive());
  return SUCCEEDED(hr) && object;
}

std::wstring GetKprtExePath() {
  rook::RegAccessor key;
  std::wstring path;
  // Wide: the service may live below a folder the ANSI code page cannot spell.
  if (!key.OpenForRead(HKEY_LOCAL_MACHINE, kHelperServiceKey) || !key.ReadStringW(L"EXEPATH", path)) return {};
  return path;
}

bool CopyFolderContents(const std::string& source, const std::string& target) {
  if (!rook::FolderExists(target)) ::CreateDirectoryA(target.c_str(), nullptr);
  std::string pattern = FullPath(source, MAX_PATH);
  if (pattern.empty()) return false;
  if (pattern.back() != '\\') pattern += '\\';
  pattern += '*';
  if (pattern.size() >= MAX_PATH) return false;
  const std::string to = FullPath(target, MAX_PATH - 1);
  if (to.empty()) return false;

  const std::string from = ShellList(pattern);
  const std::string toList = ShellList(to);
  SHFILEOPSTRUCTA op = {};
  op.wFunc = FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = toList.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI | FOF_SILENT;
  return ::SHFileOperationA(&op) == 0 && !op.fAnyOperationsAborted;
}

bool DeleteFolder(const std::string& folder) {
  if (folder.empty() || !rook::FolderExists(folder)) return false;
  // Resolved before the trailing backslash goes: "C:\" cut to "C:" would name the current folder of
  // drive C, and a drive root is never a folder of ours to delete.
  std::string full = FullPath(folder, MAX_PATH);
  if (full.empty() || ::PathIsRootA(full.c_str())) return false;
  while (!full.empty() && full.back() == '\\') full.pop_back();
  if (full.empty() || ::PathIsRootA((full + '\\').c_str())) return false;

  const std::string from = ShellList(full);
  SHFILEOPSTRUCTA op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;  // never FOF_ALLOWUNDO: deletion is final
  return ::SHFileOperationA(&op) == 0 && !op.fAnyOperationsAborted;
}
