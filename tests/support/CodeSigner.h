#pragma once
// Authenticode signatures made in the test: with the tests' package signer, whose certificate the build made
// and compiled into SetupQuickSigned.exe, or with a self-signed code-signing certificate of the test's own,
// made with the host's openssl; files are signed by the host's osslsigncode (Wine runs Unix programs given by
// their path), and a package's list is made by the packaging script. Nothing of it outlives the object but
// the build's signer.

#include <string>
#include <vector>

namespace orvotest {

class CodeSigner {
public:
  // Both host tools are there (Debian's openssl and osslsigncode).
  static bool Available();

  // The tests' package signer, the one SetupQuickSigned.exe is built with.
  CodeSigner();
  // A new key and certificate whose subject is "CN=<name>"; Ready() says whether they were made.
  explicit CodeSigner(const std::string& name);
  ~CodeSigner();
  CodeSigner(const CodeSigner&) = delete;
  CodeSigner& operator=(const CodeSigner&) = delete;

  bool Ready() const { return m_ready; }
  // Signs the program or library at path (a Windows path) in place; false when osslsigncode failed.
  bool Sign(const std::string& path) const { return Sign(std::vector<std::string>{path}); }
  // Signs each of them, in one start of the host's shell.
  bool Sign(const std::vector<std::string>& paths) const;
  // Makes the list of every file below root (a Windows path ending in a backslash), PackageList.dll, as the
  // packaging script does, and signs it unless told not to; false when either failed.
  bool MakeList(const std::string& root, bool sign = true) const;

  // The SHA-256 of the tests' package signer's certificate, as built into SetupQuickSigned.exe.
  static std::string BuiltInThumbprint();

private:
  std::string m_folder;  // Unix path of the scratch folder
  std::string m_key;     // Unix paths of the key and the certificate
  std::string m_cert;
  bool m_ready = false;
};

// Changes one byte of the file at offset (inverted), as a transfer error or a patch would.
bool FlipByte(const std::string& path, long offset);

}  // namespace orvotest
