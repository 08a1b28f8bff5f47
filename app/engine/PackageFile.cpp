#include "engine/PackageFile.h"

#include <atomic>
#include <cwctype>

#include "engine/FolderOperations.h"
#include "system/Authenticode.h"
#include "system/LogSink.h"
#include "system/ProgramPath.h"
#include "system/UniqueHandle.h"

namespace {

std::atomic<PackageRefusalHandler> g_refusalHandler{nullptr};
std::atomic<bool> g_anyRefused{false};

// Read access only, and read sharing only: while it is held nobody may write, rename or delete the file,
// yet the system may still open it to start or load it.
HANDLE OpenHeld(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

bool IsProgramOrLibrary(const std::wstring& name) {
  if (name.size() < 4) return false;
  std::wstring extension = name.substr(name.size() - 4);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  return extension == L".exe" || extension == L".dll";
}

}  // namespace

const PackageTrust& PackageTrust::OfThisProgram() {
  static const PackageTrust trust = [] {
    PackageTrust own(GetModulePathW());
    rook::Log(own.Description());
    return own;
  }();
  return trust;
}

PackageTrust::PackageTrust(const std::wstring& referencePath) {
  const rook::ScopedHandle file(OpenHeld(referencePath));
  if (!file) {
    // A program that cannot read its own file cannot tell what it was signed with: it trusts nothing.
    m_signed = true;
    m_description = L"The signature of " + referencePath + L" could not be read (system error " +
                    std::to_wstring(::GetLastError()) + L"): no program or library of the package is used";
    return;
  }
  const rook::FileSignature signature = rook::CheckFileSignature(file.Get(), referencePath);
  switch (signature.state) {
    case rook::SignatureState::kUnsigned:
      m_description = referencePath +
                      L" carries no signature: the package's programs and libraries are held while they are used, "
                      L"but their signatures are not checked";
      return;
    case rook::SignatureState::kValid:
    case rook::SignatureState::kUntrustedRoot:
      m_signed = true;
      m_certificate = signature.signerCertificate;
      m_description = referencePath + L" is signed (" + rook::SignatureStatusText(signature.status) +
                      L"): only programs and libraries validly signed with its certificate are used";
      return;
    case rook::SignatureState::kInvalid:
      m_signed = true;
      m_description = referencePath + L" carries a signature that is not valid (" +
                      rook::SignatureStatusText(signature.status) + L"): no program or library of the package is used";
      return;
  }
}

std::wstring PackageTrust::Check(HANDLE file, const std::wstring& path) const {
  if (!m_signed) return {};
  if (m_certificate.empty()) return L"Setup.exe's own signature is not valid";
  const rook::FileSignature signature = rook::CheckFileSignature(file, path);
  switch (signature.state) {
    case rook::SignatureState::kUnsigned:
      return L"it carries no signature";
    case rook::SignatureState::kInvalid:
      return L"its signature is not valid (" + rook::SignatureStatusText(signature.status) + L")";
    case rook::SignatureState::kValid:
    case rook::SignatureState::kUntrustedRoot:
      break;
  }
  // A certificate no root vouches for is trusted only as the one Setup.exe itself was signed with: the
  // file's digest has been checked all the same.
  if (signature.signerCertificate != m_certificate) return L"it is signed with another certificate than Setup.exe";
  return {};
}

PackageRefusalHandler SetPackageRefusalHandler(PackageRefusalHandler handler) {
  return g_refusalHandler.exchange(handler);
}

bool AnyPackageFileRefused() { return g_anyRefused.load(); }

void RefusePackageFile(const std::wstring& path, const std::wstring& reason) {
  g_anyRefused = true;
  rook::Log(L"Refused, never started or loaded: " + path + L": " + reason);
  if (const PackageRefusalHandler handler = g_refusalHandler.load()) handler(path, reason);
}

HeldPackageFile::HeldPackageFile(const std::wstring& path, const PackageTrust& trust) {
  m_handle.Reset(OpenHeld(path));
  if (!m_handle) {
    m_error = ::GetLastError();
    return;
  }
  const std::wstring refusal = trust.Check(m_handle.Get(), path);
  if (refusal.empty()) return;
  m_refused = true;
  m_error = ERROR_ACCESS_DENIED;
  Release();
  RefusePackageFile(path, refusal);
}

void HeldPackageFile::Release() { m_handle.Reset(); }

bool CheckPackageTree(const std::wstring& folder, const PackageTrust& trust) {
  if (!trust.Signed()) return true;
  const DWORD start = ::GetTickCount();
  int checked = 0;
  const bool passed = VisitFiles(folder, [&](const std::wstring& path) {
    if (!IsProgramOrLibrary(path)) return true;
    const rook::ScopedHandle file(OpenHeld(path));
    if (!file) {
      rook::Log(L"Could not be opened for its check (system error " + std::to_wstring(::GetLastError()) + L"): " +
                path);
      return false;
    }
    // Logged, not told: nothing was to run, and a file the run refused has been told of already.
    const std::wstring refusal = trust.Check(file.Get(), path);
    if (!refusal.empty()) {
      g_anyRefused = true;
      rook::Log(L"Refused for the uninstaller: " + path + L": " + refusal);
      return false;
    }
    ++checked;
    return true;
  });
  if (passed) {
    rook::Log(L"Signatures checked: " + std::to_wstring(checked) + L" programs and libraries below " + folder +
              L" in " + std::to_wstring(::GetTickCount() - start) + L" ms");
  } else {
    rook::Log(L"Signatures not all checked and valid below " + folder);
  }
  return passed;
}
