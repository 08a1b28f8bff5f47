#pragma once
// Authenticode signatures made in the test: a self-signed code-signing certificate of its own, made with
// the host's openssl, and files signed with it by the host's osslsigncode (Wine runs Unix programs given by
// their path). Nothing of it outlives the object.

#include <string>
#include <vector>

namespace orvotest {

class CodeSigner {
public:
  // Both host tools are there (Debian's openssl and osslsigncode).
  static bool Available();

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

private:
  std::string m_folder;  // Unix path of the scratch folder holding the key and certificate
  bool m_ready = false;
};

// Changes one byte of the file at offset (inverted), as a transfer error or a patch would.
bool FlipByte(const std::string& path, long offset);

}  // namespace orvotest
