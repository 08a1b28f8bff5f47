#include "support/TestUtil.h"

#include <aclapi.h>
#include <objbase.h>
#include <shlobj.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace orvotest {

std::string BinDir() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s = path;
  return s.substr(0, s.find_last_of('\\') + 1);
}

std::wstring BinDirW() { return Widen(BinDir()); }

TempDir::TempDir() {
  // Shared by all TempDir objects of the process and atomic, so objects made on different threads
  // get different numbers.
  static std::atomic<int> counter{0};
  char base[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, base);
  std::string b = base;
  if (!b.empty() && b.back() != '\\') b += '\\';
  // Creation fails when the name is taken, for instance by a leftover of an earlier process with
  // the same id; the next number is then tried: orvotest_40_0, then orvotest_40_1.
  for (;;) {
    m_path = b + "orvotest_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(counter++) + "\\";
    if (::CreateDirectoryA(m_path.c_str(), nullptr)) break;
  }
}

TempDir::~TempDir() { RemoveTree(m_path); }

std::wstring TempDir::PathW() const { return Widen(m_path); }

bool WriteTextFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  return static_cast<bool>(f);
}

bool WriteUtf16File(const std::string& path, const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  // Low byte first: L'A' (0x0041) is written as 41 00.
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return WriteTextFile(path, bytes);
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& path) {
  const DWORD a = ::GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  const DWORD a = ::GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has the directory bit set too, so without the first test a missing
  // path would pass for a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool CopyFileTo(const std::string& from, const std::string& to) { return ::CopyFileA(from.c_str(), to.c_str(), FALSE); }

void MakeFolders(const std::string& path) {
  // Index 3 skips the drive root. For "C:\a\b" the loop creates "C:\a" at i = 4 and "C:\a\b" at i
  // = 6; levels that exist merely fail, which is ignored.
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') ::CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
  }
}

bool RemoveTree(const std::string& path) {
  std::string p = path;
  while (!p.empty() && p.back() == '\\') p.pop_back();
  // A folder that is already gone counts as removed.
  if (!FolderExists(p)) return true;
  std::string from = p + '\0';  // double-zero-terminated list
  SHFILEOPSTRUCTA op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  return ::SHFileOperationA(&op) == 0;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadTextFile(path));
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary mode, so "a\r\n" reaches this point as "a\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

rook::ScopedHandle StartProgram(const std::string& exe, const std::string& args) {
  // The quotes keep a path with spaces together, since CreateProcessA gets no separate program
  // name and takes it from the command line.
  std::string cmd = "\"" + exe + "\"";
  if (!args.empty()) cmd += " " + args;
  // Without a backslash in exe this is empty, and the program inherits the caller's working
  // folder.
  const std::string folder = exe.substr(0, exe.find_last_of('\\') + 1);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
    return rook::ScopedHandle();
  }
  ::CloseHandle(pi.hThread);
  return rook::ScopedHandle(pi.hProcess);
}

int RunAndWait(const std::string& exe, const std::string& args, DWORD timeoutMs) {
  const rook::ScopedHandle process = StartProgram(exe, args);
  if (!process) return -1;
  if (::WaitForSingleObject(process.Get(), timeoutMs) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.Get(), 1);
    return -1;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.Get(), &code);
  return static_cast<int>(code);
}

namespace {

REGSAM ViewBits(RegView view) {
  switch (view) {
    case RegView::k32Bit:
      return KEY_WOW64_32KEY;
    case RegView::k64Bit:
      return KEY_WOW64_64KEY;
    case RegView::kDefault:
      break;
  }
  return 0;
}

}  // namespace

bool RegKeyExists(const std::string& path, RegView view) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | ViewBits(view), &key) != ERROR_SUCCESS) {
    return false;
  }
  ::RegCloseKey(key);
  return true;
}

std::string RegReadString(const std::string& path, const std::string& value, RegView view) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | ViewBits(view), &key) != ERROR_SUCCESS) {
    return {};
  }
  char buffer[4096] = {};
  DWORD size = sizeof buffer - 1;
  const LSTATUS status = ::RegGetValueA(key, nullptr, value.c_str(),
                                        RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer, &size);
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS ? buffer : std::string();
}

// out changes only on success, so a caller can preset a default.
bool RegReadDword(const std::string& path, const std::string& value, DWORD& out) {
  DWORD data = 0, size = sizeof data;
  if (::RegGetValueA(HKEY_LOCAL_MACHINE, path.c_str(), value.c_str(), RRF_RT_REG_DWORD, nullptr, &data, &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  out = data;
  return true;
}

void RegDeleteTree(const std::string& path) {
  ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, path.c_str());
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
}

std::string Narrow(const std::wstring& w) {
  if (w.empty()) return {};
  // With length -1 the count includes the final zero: "abc" gives 4, and the string is cut back to
  // 3 after the conversion.
  const int n = ::WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
  s.resize(static_cast<size_t>(n) - 1);
  return s;
}

std::wstring Widen(const std::string& s) {
  if (s.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
  w.resize(static_cast<size_t>(n) - 1);
  return w;
}

std::wstring DosName(const std::string& unixPath) {
  std::wstring name = L"Z:" + Widen(unixPath);
  for (wchar_t& c : name)
    if (c == L'/') c = L'\\';
  return name;
}

std::string ClaimUnixScratchFolder(const std::string& prefix) {
  static std::atomic<int> made{0};
  // The counter runs on across calls and prefixes, so the limit of 1000 holds for the whole
  // process.
  for (int n = ++made; n <= 1000; n = ++made) {
    const std::string folder =
        "/tmp/" + prefix + "-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(n);
    if (::CreateDirectoryW(DosName(folder).c_str(), nullptr)) return folder;
    // Only a taken name is worth another number; another error, such as a missing /tmp, would just
    // repeat.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return {};
}

bool ReadShortcut(const std::string& file, ShortcutInfo& out) {
  IShellLinkA* link = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link)))) {
    return false;
  }
  IPersistFile* persist = nullptr;
  const bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
                  SUCCEEDED(persist->Load(Widen(file).c_str(), STGM_READ));
  if (ok) {
    char buffer[MAX_PATH] = {};
    link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH);
    out.path = buffer;
    buffer[0] = '\0';
    link->GetArguments(buffer, MAX_PATH);
    out.arguments = buffer;
    buffer[0] = '\0';
    link->GetDescription(buffer, MAX_PATH);
    out.description = buffer;
    buffer[0] = '\0';
    link->GetIconLocation(buffer, MAX_PATH, &out.iconIndex);
    out.icon = buffer;
  }
  if (persist != nullptr) persist->Release();
  link->Release();
  return ok;
}

bool GrantEveryoneEverything(const std::string& folder, bool protect) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  if (!::CreateWellKnownSid(WinWorldSid, nullptr, sid, &size)) return false;
  BYTE buffer[256];
  PACL acl = reinterpret_cast<PACL>(buffer);
  ::InitializeAcl(acl, sizeof buffer, ACL_REVISION);
  ::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS, sid);
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION | (protect ? PROTECTED_DACL_SECURITY_INFORMATION : SECURITY_INFORMATION{0});
  return ::SetNamedSecurityInfoA(const_cast<char*>(folder.c_str()), SE_FILE_OBJECT, what, nullptr, nullptr, acl,
                                 nullptr) == ERROR_SUCCESS;
}

bool EveryoneMayAddEntries(const std::string& folder) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  if (!::CreateWellKnownSid(WinWorldSid, nullptr, sid, &size)) return false;
  PACL read = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &read,
                              nullptr, &sd) != ERROR_SUCCESS) {
    return false;
  }
  bool found = false;
  for (DWORD i = 0; read != nullptr && i < read->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    found =
        found || (::GetAce(read, i, reinterpret_cast<void**>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
                  ::EqualSid(&ace->SidStart, sid) && (ace->Mask & FILE_ADD_FILE));
  }
  ::LocalFree(sd);
  return found;
}

}  // namespace orvotest
