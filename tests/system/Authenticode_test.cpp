// A program or library without a certificate table is unsigned: said without loading the trust provider,
// whose crypto libraries cost several MB of working set. (Signed files are checked by the provider; the
// package tests show each verdict.)
#include "system/Authenticode.h"

#include <gtest/gtest.h>
#include <wintrust.h>

#include <string>
#include <vector>

#include "support/TestUtil.h"
#include "system/UniqueHandle.h"

using namespace orvotest;

namespace {

// The headers of an image with no sections: enough for the certificate table's place.
template <class OptionalHeader>
std::vector<BYTE> ImageHeaders(WORD magic, DWORD directoryCount) {
  std::vector<BYTE> bytes(0x40 + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER) + sizeof(OptionalHeader) + 0x100);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(bytes.data());
  dos->e_magic = IMAGE_DOS_SIGNATURE;
  dos->e_lfanew = 0x40;
  BYTE* at = bytes.data() + 0x40;
  *reinterpret_cast<DWORD*>(at) = IMAGE_NT_SIGNATURE;
  auto* file = reinterpret_cast<IMAGE_FILE_HEADER*>(at + sizeof(DWORD));
  file->Machine = magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
  file->SizeOfOptionalHeader = sizeof(OptionalHeader);
  file->Characteristics = IMAGE_FILE_EXECUTABLE_IMAGE;
  auto* optional = reinterpret_cast<OptionalHeader*>(at + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER));
  optional->Magic = magic;
  optional->NumberOfRvaAndSizes = directoryCount;
  return bytes;
}

struct UnsignedCase {
  const char* name;
  std::vector<BYTE> bytes;  // empty: a copy of a built program
};

TEST(Authenticode, AnImageWithoutACertificateTableIsUnsignedWithoutTheTrustProvider) {
  // The first check of this process: nothing has loaded the provider before.
  ASSERT_EQ(nullptr, ::GetModuleHandleW(L"wintrust.dll"));
  const UnsignedCase cases[] = {
      {"BuiltProgram", {}},
      {"Pe32", ImageHeaders<IMAGE_OPTIONAL_HEADER32>(IMAGE_NT_OPTIONAL_HDR32_MAGIC, IMAGE_NUMBEROF_DIRECTORY_ENTRIES)},
      {"Pe32Plus",
       ImageHeaders<IMAGE_OPTIONAL_HEADER64>(IMAGE_NT_OPTIONAL_HDR64_MAGIC, IMAGE_NUMBEROF_DIRECTORY_ENTRIES)},
      {"TooFewDirectories", ImageHeaders<IMAGE_OPTIONAL_HEADER32>(IMAGE_NT_OPTIONAL_HDR32_MAGIC, 4)},
  };
  TempDir temp;
  for (const UnsignedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp.Path() + c.name + ".exe";
    if (c.bytes.empty()) {
      ASSERT_TRUE(CopyFileTo(BinDir() + "InstDrv.exe", path));
    } else {
      ASSERT_TRUE(WriteTextFile(path, std::string(c.bytes.begin(), c.bytes.end())));
    }
    const rook::ScopedHandle file(::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, file.Get());
    const rook::FileSignature signature = rook::CheckFileSignature(file.Get(), Widen(path));
    EXPECT_EQ(rook::SignatureState::kUnsigned, signature.state);
    EXPECT_EQ(TRUST_E_NOSIGNATURE, signature.status);
    EXPECT_TRUE(signature.signerCertificate.empty());
  }
  EXPECT_EQ(nullptr, ::GetModuleHandleW(L"wintrust.dll"));
  EXPECT_EQ(nullptr, ::GetModuleHandleW(L"crypt32.dll"));
}

// Revocation is asked of the cache alone. A certificate it says is revoked refuses the file whatever else
// the answer said (an untrusted root included, which would otherwise count as the same certificate); one
// it says nothing of (no list cached, the usual case offline) is judged by the rest of the chain.
TEST(Authenticode, ARevokedCertificateRefusesAndAnUnknownRevocationIsJudgedByTheRest) {
  constexpr DWORD kUnknown = CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
  const struct {
    const char* name;
    LONG status;
    DWORD chainErrors;
    LONG verdict;
    rook::SignatureState state;
  } cases[] = {
      {"Valid", ERROR_SUCCESS, 0, ERROR_SUCCESS, rook::SignatureState::kValid},
      {"Revoked", CERT_E_REVOKED, CERT_TRUST_IS_REVOKED, CERT_E_REVOKED, rook::SignatureState::kInvalid},
      {"RevokedBehindAnUntrustedRoot", CERT_E_UNTRUSTEDROOT, CERT_TRUST_IS_REVOKED | CERT_TRUST_IS_UNTRUSTED_ROOT,
       CERT_E_REVOKED, rook::SignatureState::kInvalid},
      {"RevokedButValidSaid", ERROR_SUCCESS, CERT_TRUST_IS_REVOKED, CERT_E_REVOKED, rook::SignatureState::kInvalid},
      {"UnknownOtherwiseValid", CERT_E_REVOCATION_FAILURE, kUnknown, ERROR_SUCCESS, rook::SignatureState::kValid},
      {"OfflineOtherwiseValid", CRYPT_E_REVOCATION_OFFLINE, CERT_TRUST_REVOCATION_STATUS_UNKNOWN, ERROR_SUCCESS,
       rook::SignatureState::kValid},
      {"UnknownBehindAnUntrustedRoot", CERT_E_REVOCATION_FAILURE, kUnknown | CERT_TRUST_IS_UNTRUSTED_ROOT,
       CERT_E_UNTRUSTEDROOT, rook::SignatureState::kUntrustedRoot},
      {"UnknownWithAPartialChain", CERT_E_REVOCATION_FAILURE, kUnknown | CERT_TRUST_IS_PARTIAL_CHAIN, CERT_E_CHAINING,
       rook::SignatureState::kUntrustedRoot},
      {"UnknownAndExpired", CERT_E_REVOCATION_FAILURE, kUnknown | CERT_TRUST_IS_NOT_TIME_VALID,
       CERT_E_REVOCATION_FAILURE, rook::SignatureState::kInvalid},
      {"ChangedFile", TRUST_E_BAD_DIGEST, 0, TRUST_E_BAD_DIGEST, rook::SignatureState::kInvalid},
      {"UntrustedRoot", CERT_E_UNTRUSTEDROOT, CERT_TRUST_IS_UNTRUSTED_ROOT, CERT_E_UNTRUSTEDROOT,
       rook::SignatureState::kUntrustedRoot},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LONG verdict = rook::WithCachedRevocation(c.status, c.chainErrors);
    EXPECT_EQ(c.verdict, verdict);
    EXPECT_EQ(c.state, rook::StateOfStatus(verdict));
  }
}

}  // namespace
