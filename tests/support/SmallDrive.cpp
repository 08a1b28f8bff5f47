/*
 * Gives a test a drive of limited size under Wine, and moves the common application data folder
 * for a while. SmallDrive mounts a tmpfs in a scratch folder and links a drive letter of the
 * prefix to it; each Unix step goes through RunShell, which reports a status. A failed step leaves
 * its reason in m_error and ends the constructor, and the destructor goes by m_scratch and
 * m_mounted to see what to undo. CommonAppDataAt changes one registry value and puts it back at
 * its end.
 */
#include "support/SmallDrive.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "support/TestUtil.h"

namespace orvotest {

namespace {

// Wine maps Z: to the Unix root by default, so this is /bin/sh.
constexpr wchar_t kShell[] = L"Z:\\bin\\sh";
constexpr DWORD kShellLimitMs = 20000;
constexpr char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr char kCommonAppData[] = "Common AppData";

}  // namespace

SmallDrive::SmallDrive(char letter, uint64_t kb)
    : m_letter(static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) {
  const char* prefix = std::getenv("ORVO_TEST_PREFIX");
  if (prefix == nullptr || *prefix == '\0') {
    m_error = "ORVO_TEST_PREFIX is not set: the prefix's drive letters cannot be changed";
    return;
  }
  m_scratch = ClaimUnixScratchFolder("orvo-smalldrive");
  if (m_scratch.empty()) {
    m_error = "no scratch folder under /tmp";
    return;
  }
  m_mountPoint = m_scratch + "/mnt";
  // Wine names the links in dosdevices in lower case, such as "x:", while m_letter is kept in
  // upper case.
  m_link = std::string(prefix) + "/dosdevices/" +
           static_cast<char>(std::tolower(static_cast<unsigned char>(m_letter))) + ":";
  if (RunShell("test ! -e '" + m_link + "' && mkdir '" + m_mountPoint + "'") != 0) {
    m_error = "drive " + Root() + " is taken in the prefix, or " + m_mountPoint + " could not be made";
    return;
  }
  const int mounted =
      RunShell("mount -t tmpfs -o size=" + std::to_string(kb) + "k,mode=0777 orvo-small '" + m_mountPoint + "'");
  if (mounted != 0) {
    m_error = "mount -t tmpfs failed (status " + std::to_string(mounted) + "): the tests need root to mount";
    return;
  }
  // Set before the link is tried, so that the destructor unmounts even when linking fails.
  m_mounted = true;
  // The link alone is not enough: the attributes show whether Wine really reaches the new drive
  // through it.
  if (RunShell("ln -s '" + m_mountPoint + "' '" + m_link + "'") != 0 ||
      ::GetFileAttributesA(Root().c_str()) == INVALID_FILE_ATTRIBUTES) {
    m_error = "drive " + Root() + " could not be linked to " + m_mountPoint;
  }
}

// The unmount comes before rmdir, which cannot remove a mount point in use. The status file goes
// after the last RunShell, which writes it, and the scratch folder last, once it is empty.
SmallDrive::~SmallDrive() {
  if (m_scratch.empty()) return;
  std::string command = "rm -f '" + m_link + "'";
  // Lazily when a program still holds a file there: the mount goes once it ends.
  if (m_mounted) command += "; umount '" + m_mountPoint + "' 2>/dev/null || umount -l '" + m_mountPoint + "'";
  command += "; rmdir '" + m_mountPoint + "' 2>/dev/null; true";
  (void)RunShell(command);
  ::DeleteFileW(DosName(m_scratch + "/status").c_str());
  ::RemoveDirectoryW(DosName(m_scratch).c_str());
}

// Returns the command's exit status, or -1 when the shell did not start or gave no status in time.
// The command stands inside double quotes, so it must contain none itself. An old status file is
// deleted first, or its result would be taken for this one; the new one is written as .tmp and
// renamed, so a half-written status is not read.
int SmallDrive::RunShell(const std::string& command) {
  const std::string status = m_scratch + "/status";
  const std::wstring statusDos = DosName(status);
  ::DeleteFileW(statusDos.c_str());
  // Wine starts a Unix program given by its path; its end is told through the status file.
  std::wstring line = L"sh -c \"" + Widen(command) + L"; echo $? > '" + Widen(status) + L".tmp' && mv '" +
                      Widen(status) + L".tmp' '" + Widen(status) + L"'\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to the command line, so it gets the string's own buffer and not a
  // constant.
  if (!::CreateProcessW(kShell, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return -1;
  if (process.hThread != nullptr) ::CloseHandle(process.hThread);
  if (process.hProcess != nullptr) ::CloseHandle(process.hProcess);
  const DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < kShellLimitMs) {
    const std::string text = ReadTextFile(Narrow(statusDos));
    // An empty text means that the command has not finished yet; "32" and a line end gives 32.
    if (!text.empty()) return std::atoi(text.c_str());
    ::Sleep(20);
  }
  return -1;
}

CommonAppDataAt::CommonAppDataAt(const std::string& folder) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kShellFoldersKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  std::vector<char> value(2048);
  DWORD size = static_cast<DWORD>(value.size() - 1);
  DWORD type = 0;
  // The query does not expand references such as %SystemDrive%, so the destructor can write the
  // value back as it stood.
  m_hadValue = ::RegQueryValueExA(key, kCommonAppData, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
               ERROR_SUCCESS;
  if (m_hadValue) m_previous = value.data();
  MakeFolders(folder);
  ::RegSetValueExA(key, kCommonAppData, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
  ::RegCloseKey(key);
}

CommonAppDataAt::~CommonAppDataAt() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kShellFoldersKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  // Without an earlier value the entry is deleted, not left behind empty.
  if (m_hadValue) {
    ::RegSetValueExA(key, kCommonAppData, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(m_previous.c_str()),
                     static_cast<DWORD>(m_previous.size() + 1));
  } else {
    ::RegDeleteValueA(key, kCommonAppData);
  }
  ::RegCloseKey(key);
}

}  // namespace orvotest
