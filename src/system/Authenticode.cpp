#include "system/Authenticode.h"

// windows.h first
#include <softpub.h>
#include <wintrust.h>

#include <cstddef>
#include <cstdio>
#include <mutex>

#include "system/DllSearch.h"
#include "system/ModuleExport.h"

namespace rook {
namespace {

using WinVerifyTrustFn = LONG(WINAPI*)(HWND, GUID*, LPVOID);
using ProvDataFromStateDataFn = CRYPT_PROVIDER_DATA*(WINAPI*)(HANDLE);
using ProvSignerFromChainFn = CRYPT_PROVIDER_SGNR*(WINAPI*)(CRYPT_PROVIDER_DATA*, DWORD, BOOL, DWORD);

struct Wintrust {
  WinVerifyTrustFn verify = nullptr;
  ProvDataFromStateDataFn provData = nullptr;
  ProvSignerFromChainFn signer = nullptr;
};

// Loaded once and never freed: checks run on more than one thread.
const Wintrust& Library() {
  static Wintrust wintrust;
  static std::once_flag once;
  std::call_once(once, [] {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    const HMODULE module = LoadLibraryFromPath(std::wstring(folder, length) + L"\\wintrust.dll");
    if (module == nullptr) return;
    const Wintrust found{GetExport<WinVerifyTrustFn>(module, "WinVerifyTrust"),
                         GetExport<ProvDataFromStateDataFn>(module, "WTHelperProvDataFromStateData"),
                         GetExport<ProvSignerFromChainFn>(module, "WTHelperGetProvSignerFromChain")};
    if (found.verify != nullptr && found.provData != nullptr && found.signer != nullptr) wintrust = found;
  });
  return wintrust;
}

bool ReadAt(HANDLE file, DWORD offset, void* buffer, DWORD size) {
  OVERLAPPED at = {};
  at.Offset = offset;
  DWORD read = 0;
  return ::ReadFile(file, buffer, size, &read, &at) != FALSE && read == size;
}

// False only for a program or library whose certificate table is empty: such a file carries no embedded
// signature, and the trust provider would say so (TRUST_E_NOSIGNATURE). An unsigned package then costs
// no crypto libraries at all (several MB of working set). Anything unclear goes to the provider.
bool MayCarrySignature(HANDLE file) {
  IMAGE_DOS_HEADER dos = {};
  if (!ReadAt(file, 0, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0) return true;
  const auto headers = static_cast<DWORD>(dos.e_lfanew);
  DWORD signature = 0;
  WORD magic = 0;
  const DWORD optional = headers + sizeof signature + sizeof(IMAGE_FILE_HEADER);
  if (!ReadAt(file, headers, &signature, sizeof signature) || signature != IMAGE_NT_SIGNATURE ||
      !ReadAt(file, optional, &magic, sizeof magic)) {
    return true;
  }
  // The two optional headers differ in size before their directories.
  DWORD countAt = 0;
  DWORD directoryOffset = 0;
  if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    countAt = optional + offsetof(IMAGE_OPTIONAL_HEADER32, NumberOfRvaAndSizes);
    directoryOffset = optional + offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory);
  } else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    countAt = optional + offsetof(IMAGE_OPTIONAL_HEADER64, NumberOfRvaAndSizes);
    directoryOffset = optional + offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory);
  } else {
    return true;
  }
  DWORD directoryCount = 0;
  if (!ReadAt(file, countAt, &directoryCount, sizeof directoryCount)) return true;
  if (directoryCount <= IMAGE_DIRECTORY_ENTRY_SECURITY) return false;
  IMAGE_DATA_DIRECTORY security = {};
  if (!ReadAt(file, directoryOffset + IMAGE_DIRECTORY_ENTRY_SECURITY * sizeof(IMAGE_DATA_DIRECTORY), &security,
              sizeof security))
    return true;
  return security.VirtualAddress != 0 || security.Size != 0;
}

CRYPT_PROVIDER_SGNR* Signer(const Wintrust& wintrust, HANDLE state) {
  CRYPT_PROVIDER_DATA* data = wintrust.provData(state);
  return data != nullptr ? wintrust.signer(data, 0, FALSE, 0) : nullptr;
}

std::vector<BYTE> SignerCertificate(const Wintrust& wintrust, HANDLE state) {
  CRYPT_PROVIDER_SGNR* signer = Signer(wintrust, state);
  if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr) return {};
  const CERT_CONTEXT* certificate = signer->pasCertChain[0].pCert;
  if (certificate == nullptr || certificate->pbCertEncoded == nullptr) return {};
  return std::vector<BYTE>(certificate->pbCertEncoded, certificate->pbCertEncoded + certificate->cbCertEncoded);
}

}  // namespace

SignatureState StateOfStatus(LONG status) {
  switch (status) {
    case ERROR_SUCCESS:
      return SignatureState::kValid;
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
      return SignatureState::kUnsigned;
    // The provider checks the file's digest before it builds the chain: a chain it cannot take to a
    // trusted root means an intact file signed by a certificate nobody vouches for.
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING:
      return SignatureState::kUntrustedRoot;
    default:
      return SignatureState::kInvalid;
  }
}

LONG WithCachedRevocation(LONG status, DWORD chainErrors) {
  if (chainErrors & CERT_TRUST_IS_REVOKED) return CERT_E_REVOKED;
  if (status != CERT_E_REVOCATION_FAILURE && status != CRYPT_E_REVOCATION_OFFLINE &&
      status != CRYPT_E_NO_REVOCATION_CHECK) {
    return status;
  }
  // Nothing cached says either way, the usual case: the verdict is what the rest of the chain says.
  const DWORD others =
      chainErrors & ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
  if (others == 0) return ERROR_SUCCESS;
  if (others == CERT_TRUST_IS_UNTRUSTED_ROOT) return CERT_E_UNTRUSTEDROOT;
  if (others == CERT_TRUST_IS_PARTIAL_CHAIN) return CERT_E_CHAINING;
  return status;
}

FileSignature CheckFileSignature(HANDLE file, const std::wstring& path) {
  FileSignature result;
  if (!MayCarrySignature(file)) {
    result.status = TRUST_E_NOSIGNATURE;
    result.state = SignatureState::kUnsigned;
    return result;
  }
  const Wintrust& wintrust = Library();
  if (wintrust.verify == nullptr) {
    result.status = ERROR_PROC_NOT_FOUND;
    return result;
  }
  WINTRUST_FILE_INFO fileInfo = {};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = path.c_str();
  // The provider reads this handle, not the path: what is checked is the file the caller holds.
  fileInfo.hFile = file;
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // Revocation from what the system has cached alone (lists and answers fetched before, or installed by an
  // administrator): never a wait on the network, which an elevated setup on a machine offline would spend
  // for each file.
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL | WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE: no window, no user interface at all.
  result.status = wintrust.verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  if (data.hWVTStateData != nullptr) {
    const CRYPT_PROVIDER_SGNR* signer = Signer(wintrust, data.hWVTStateData);
    if (signer != nullptr && signer->pChainContext != nullptr) {
      result.status = WithCachedRevocation(result.status, signer->pChainContext->TrustStatus.dwErrorStatus);
    }
  }
  result.state = StateOfStatus(result.status);
  if (data.hWVTStateData != nullptr) {
    if (result.state == SignatureState::kValid || result.state == SignatureState::kUntrustedRoot) {
      result.signerCertificate = SignerCertificate(wintrust, data.hWVTStateData);
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    (void)wintrust.verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  }
  // A signature without a certificate to compare vouches for nothing.
  if (result.signerCertificate.empty() && result.state != SignatureState::kUnsigned) {
    result.state = SignatureState::kInvalid;
  }
  return result;
}

std::wstring SignatureStatusText(LONG status) {
  const wchar_t* meaning = L"not valid";
  switch (status) {
    case ERROR_SUCCESS:
      meaning = L"valid";
      break;
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
      meaning = L"no signature";
      break;
    case TRUST_E_BAD_DIGEST:
      meaning = L"the file was changed after it was signed";
      break;
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING:
      meaning = L"valid, but its certificate does not chain to a trusted root";
      break;
    case CERT_E_EXPIRED:
      meaning = L"its certificate has expired";
      break;
    case CERT_E_REVOKED:
      meaning = L"its certificate was revoked";
      break;
    case CERT_E_REVOCATION_FAILURE:
      meaning = L"its certificate's revocation could not be told";
      break;
    case TRUST_E_EXPLICIT_DISTRUST:
      meaning = L"its certificate is explicitly distrusted";
      break;
    case ERROR_PROC_NOT_FOUND:
      meaning = L"the system's trust provider could not be loaded";
      break;
    default:
      break;
  }
  wchar_t code[16];
  std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(status));
  return std::wstring(code) + L": " + meaning;
}

}  // namespace rook
