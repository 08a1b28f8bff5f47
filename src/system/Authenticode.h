#pragma once
// The Authenticode signature of an open file, checked by the system's trust provider. The provider's
// library is loaded at run time from the system folder, never imported: the program's import table names
// only libraries that cannot be planted beside it.

#include <windows.h>

#include <string>
#include <vector>

namespace rook {

enum class SignatureState {
  kUnsigned,       // the file carries no signature
  kValid,          // the signature matches the file and its certificate chains to a trusted root
  kUntrustedRoot,  // the signature matches the file, but its certificate does not chain to a trusted root
  kInvalid,        // anything else: the file was changed after signing, a broken or revoked signature, no
                   // trust provider
};

struct FileSignature {
  SignatureState state = SignatureState::kInvalid;
  LONG status = 0;                      // the trust provider's answer (0, TRUST_E_..., CERT_E_...), or a system error
  std::vector<BYTE> signerCertificate;  // the signer's certificate as encoded (DER); empty without one
};

// Checks the signature of file (open for reading; path names it for the provider). The certificate is
// given for kValid and kUntrustedRoot only. No revocation check goes over the network.
[[nodiscard]] FileSignature CheckFileSignature(HANDLE file, const std::wstring& path);

// "0x800B0100: no signature" and the like, for the log.
std::wstring SignatureStatusText(LONG status);

}  // namespace rook
