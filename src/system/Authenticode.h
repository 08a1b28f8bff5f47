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
// given for kValid and kUntrustedRoot only. Revocation of every certificate of the chain but its root is
// checked from the system's cache alone, never over the network: a certificate the cache says is revoked
// makes the signature kInvalid; one the cache says nothing about is judged by the rest.
[[nodiscard]] FileSignature CheckFileSignature(HANDLE file, const std::wstring& path);

// The provider's answer status with what the chain's error bits (CERT_TRUST_...) say of revocation: a revoked
// certificate anywhere gives CERT_E_REVOKED; a revocation the cache cannot tell (CERT_E_REVOCATION_FAILURE
// and its kin) gives the answer the chain's other errors would (none: valid; only an untrusted root or a
// partial chain: those); anything else is left as it is.
[[nodiscard]] LONG WithCachedRevocation(LONG status, DWORD chainErrors);
// The state the trust provider's answer stands for.
[[nodiscard]] SignatureState StateOfStatus(LONG status);

// "0x800B0100: no signature" and the like, for the log.
std::wstring SignatureStatusText(LONG status);

}  // namespace rook
