#include "support/CodeSigner.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "support/TestUtil.h"
#include "support/XPointer.h"

namespace orvotest {

namespace {

constexpr wchar_t kShell[] = L"Z:\\bin\\sh";
constexpr DWORD kToolLimitMs = 60000;

// The Unix path of a Windows path, through Wine's own export; empty outside Wine.
std::string UnixName(const std::string& path) {
  using UnixFileNameFn = char*(__cdecl*)(const wchar_t*);
  const auto toUnix = reinterpret_cast<UnixFileNameFn>(
      reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (toUnix == nullptr) return {};
  // The name comes back in a block of the process heap that the caller has to free, so it is
  // copied into a string first.
  char* name = toUnix(Widen(path).c_str());
  if (name == nullptr) return {};
  std::string result = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return result;
}

// A shell word: the text in single quotes.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped quote
  // and opens the word again: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command line on the host and returns its exit status (-1 when it did not end in time). The
// shell reports its end through a file: a Unix program's process handle under Wine does not.
int RunShell(const std::string& folder, const std::string& command) {
  const std::string done = folder + "/done";
  // A status left by an earlier run would be taken for the end of this one, so the file goes
  // before the shell starts.
  const std::wstring doneDos = DosName(done);
  ::DeleteFileW(doneDos.c_str());
  // The parentheses make the redirection and $? apply to the whole chain, not just its last
  // command. All of it sits in double quotes, so command must not contain one.
  std::wstring line = L"sh -c \"" + Widen("(" + command + ") >/dev/null 2>&1; echo $? > " + Quoted(done)) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets a modifiable buffer.
  if (!::CreateProcessW(kShell, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return -1;
  if (process.hThread != nullptr) ::CloseHandle(process.hThread);
  if (process.hProcess != nullptr) ::CloseHandle(process.hProcess);
  // Waits for text and not just for the file, because the shell creates the file before echo
  // writes the status into it.
  if (!PumpUntil([&] { return !ReadTextFile(Narrow(doneDos)).empty(); }, kToolLimitMs)) return -1;
  return std::atoi(ReadTextFile(Narrow(doneDos)).c_str());
}

}  // namespace

bool CodeSigner::Available() {
  return ::GetFileAttributesW(L"Z:\\usr\\bin\\openssl") != INVALID_FILE_ATTRIBUTES &&
         ::GetFileAttributesW(L"Z:\\usr\\bin\\osslsigncode") != INVALID_FILE_ATTRIBUTES &&
         ::GetFileAttributesW(kShell) != INVALID_FILE_ATTRIBUTES;
}

CodeSigner::CodeSigner() {
  if (!Available()) return;
  m_folder = ClaimUnixScratchFolder("orvo-signer");
  if (m_folder.empty()) return;
  m_key = std::string(ORVO_TEST_SIGNER_DIR) + "/key.pem";
  m_cert = std::string(ORVO_TEST_SIGNER_DIR) + "/cert.pem";
  m_ready = ::GetFileAttributesW(DosName(m_key).c_str()) != INVALID_FILE_ATTRIBUTES &&
            ::GetFileAttributesW(DosName(m_cert).c_str()) != INVALID_FILE_ATTRIBUTES;
}

CodeSigner::CodeSigner(const std::string& name) {
  if (!Available()) return;
  m_folder = ClaimUnixScratchFolder("orvo-signer");
  if (m_folder.empty()) return;  // none free: nothing of another's is ever cleaned up by this one
  m_key = m_folder + "/key.pem";
  m_cert = m_folder + "/cert.pem";
  m_ready = RunShell(m_folder, "cd " + Quoted(m_folder) +
                                   " && /usr/bin/openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout key.pem "
                                   "-out cert.pem -subj " +
                                   Quoted("/CN=" + name) + " -addext extendedKeyUsage=codeSigning") == 0;
}

CodeSigner::~CodeSigner() {
  if (m_folder.empty()) return;
  for (const char* file : {"/key.pem", "/cert.pem", "/signed", "/done"})
    ::DeleteFileW(DosName(m_folder + file).c_str());
  ::RemoveDirectoryW(DosName(m_folder).c_str());
}

bool CodeSigner::Sign(const std::vector<std::string>& paths) const {
  if (!m_ready) return false;
  const std::string signedFile = Quoted(m_folder + "/signed");
  std::string command = "true";
  for (const std::string& path : paths) {
    const std::string file = UnixName(path);
    if (file.empty()) return false;
    command += " && /usr/bin/osslsigncode sign -certs " + Quoted(m_cert) + " -key " + Quoted(m_key) + " -in " +
               Quoted(file) + " -out " + signedFile + " && mv -f " + signedFile + " " + Quoted(file);
  }
  return RunShell(m_folder, command) == 0;
}

bool CodeSigner::MakeList(const std::string& root, bool sign) const {
  if (m_folder.empty()) return false;
  const std::string folder = UnixName(root);
  if (folder.empty()) return false;
  if (RunShell(m_folder,
               std::string(ORVO_HOST_PYTHON3) + " " + Quoted(ORVO_PACKAGE_LIST_SCRIPT) + " " + Quoted(folder)) != 0) {
    return false;
  }
  return !sign || Sign(root + "PackageList.dll");
}

std::string CodeSigner::BuiltInThumbprint() {
  std::string text = ReadTextFile(Narrow(DosName(std::string(ORVO_TEST_SIGNER_DIR) + "/thumbprint.txt")));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

bool FlipByte(const std::string& path, long offset) {
  FILE* file = std::fopen(path.c_str(), "r+b");
  if (file == nullptr) return false;
  bool flipped = std::fseek(file, offset, SEEK_SET) == 0;
  const int byte = flipped ? std::fgetc(file) : EOF;
  // The read moved past the byte, and C streams need a seek between reading and writing anyway.
  flipped = byte != EOF && std::fseek(file, offset, SEEK_SET) == 0 && std::fputc(byte ^ 0xFF, file) != EOF;
  // The file is closed in either case, and a failed close counts as failure because buffered
  // output may only be written there.
  return std::fclose(file) == 0 && flipped;
}

}  // namespace orvotest
