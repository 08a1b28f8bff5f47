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
// Set by a failed signature check and not cleared again here; a file that merely cannot be opened
// leaves it as it was.
std::atomic<bool> g_anyRefused{false};

// Read access only, and read sharing only: while it is held nobody may write, rename or delete the file,
// yet the system may still open it to start or load it.
HANDLE OpenHeld(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Compares the last four characters in lower case, so "Tool.EXE" counts and "tool.exe.bak" does
// not.
bool IsProgramOrLibrary(const std::wstring& name) {
  if (name.size() < 4) return false;
  std::wstring extension = name.substr(name.size() - 4);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  return extension == L".exe" || extension == L".dll";
}

// A file a program runs, loads or takes its orders from: one such file not on the list refuses its
// neighbours and the copy it lies in. Other files the list does not name (a log a program of the package
// wrote beside itself) are passed over here; they are not used as part of the package.
bool IsCodeOrSettings(const std::wstring& name) {
  static const wchar_t* const kExtensions[] = {L"exe", L"dll", L"sys", L"ocx", L"cpl", L"drv", L"scr", L"com",
                                               L"msi", L"msp", L"mst", L"inf", L"cat", L"iss", L"ini"};
  const size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos || name.find(L'\\', dot) != std::wstring::npos) return false;
  const std::wstring extension = name.substr(dot + 1);
  for (const wchar_t* known : kExtensions) {
    if (::CompareStringOrdinal(extension.c_str(), -1, known, -1, TRUE) == CSTR_EQUAL) return true;
  }
  return false;
}

// The part of path below folder (ending in a backslash); false when path does not lie below it.
bool RelativeTo(const std::wstring& folder, const std::wstring& path, std::wstring& relative) {
  if (folder.empty() || path.size() <= folder.size()) return false;
  if (::CompareStringOrdinal(folder.c_str(), static_cast<int>(folder.size()), path.c_str(),
                             static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  relative = path.substr(folder.size());
  return true;
}

bool IsListFile(const std::wstring& relative) {
  return ::CompareStringOrdinal(relative.c_str(), -1, PackageList::kFileName, -1, TRUE) == CSTR_EQUAL;
}

// The file's own check passed: the other files of its folder, which it may load or read before any other
// (and below it, but not below the root: those are other parts of the package, checked when they are used).
std::wstring CheckNeighbours(const PackageTrust& trust, const std::wstring& path, const std::wstring& relative) {
  const size_t slash = relative.find_last_of(L'\\');
  const bool atRoot = slash == std::wstring::npos;
  const std::wstring folder = trust.Root() + (atRoot ? std::wstring() : relative.substr(0, slash + 1));
  std::wstring refusal;
  const bool listed = VisitFiles(folder, [&](const std::wstring& other) {
    std::wstring otherRelative;
    if (!RelativeTo(trust.Root(), other, otherRelative)) return true;
    if (atRoot && otherRelative.find(L'\\') != std::wstring::npos) return true;
    if (IsListFile(otherRelative) || ::CompareStringOrdinal(other.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL) {
      return true;
    }
    // Read, not held, and beside a writer: a program of the package may still be writing its log there.
    const rook::ScopedHandle file(::CreateFileW(other.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const ListedFile answer = file ? trust.CheckListed(otherRelative, file.Get()) : ListedFile::kNotListed;
    if (!file) {
      refusal = L"beside it, " + otherRelative + L" could not be read for its check (system error " +
                std::to_wstring(::GetLastError()) + L")";
      return false;
    }
    if ((answer == ListedFile::kNotListed && IsCodeOrSettings(otherRelative)) || answer == ListedFile::kDiffers) {
      refusal = L"beside it, " + otherRelative +
                (answer == ListedFile::kNotListed ? L" is not on the package's list"
                                                  : L" differs from the package's list (SHA-256)");
      return false;
    }
    return true;
  });
  if (refusal.empty() && !listed) refusal = L"its folder could not be listed to its end for its check";
  return refusal;
}

}  // namespace

std::wstring ListedFileRefusal(ListedFile listed) {
  switch (listed) {
    case ListedFile::kNotListed:
      return L"it is not on the package's list";
    case ListedFile::kDiffers:
      return L"it differs from the package's list (SHA-256)";
    case ListedFile::kUnchecked:
    case ListedFile::kListed:
      break;
  }
  return {};
}

const PackageTrust& PackageTrust::OfThisProgram() {
  static const PackageTrust trust = [] {
    PackageTrust own(kBuiltInPackageSigner, GetProgramFolderW());
    rook::Log(own.Description());
    return own;
  }();
  return trust;
}

PackageTrust::PackageTrust(const std::string& signer, const std::wstring& root) : m_root(root) {
  if (signer.empty()) {
    m_description =
        L"This build names no package signer: the package's programs and libraries are held while they are "
        L"used, but neither their signatures nor a list of the package's files are checked; whoever can change "
        L"the package folder decides what runs as administrator";
    return;
  }
  m_signed = true;
  const std::wstring list = m_root + PackageList::kFileName;
  if (!rook::ParseSha256(signer, m_signer)) {
    // A build with a malformed signer trusts nothing rather than everything.
    m_description = L"The built-in package signer is not a SHA-256: no program or library of the package is used";
    return;
  }
  std::wstring why;
  m_listValid = ReadList(why);
  if (m_listValid) {
    m_description = L"The package must be signed with certificate " + rook::HexOf(m_signer) + L": its list " + list +
                    L" is, and names " + std::to_wstring(m_list.Size()) +
                    L" files; only files on it, unchanged, are used, and only programs and libraries signed with it";
  } else {
    m_description = L"The package must be signed with certificate " + rook::HexOf(m_signer) + L", but its list " +
                    list + L" is not valid (" + why + L"): no program or library of the package is used";
  }
}

bool PackageTrust::ReadList(std::wstring& why) {
  const std::wstring path = m_root + PackageList::kFileName;
  // Held while it is checked and read: what is believed is what was checked.
  const rook::ScopedHandle file(OpenHeld(path));
  if (!file) {
    why = L"it could not be opened (system error " + std::to_wstring(::GetLastError()) + L")";
    return false;
  }
  why = CheckSignature(file.Get(), path);
  return why.empty() && m_list.Read(file.Get(), why);
}

std::wstring PackageTrust::CheckSignature(HANDLE file, const std::wstring& path) const {
  if (!m_signed) return {};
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
  // The certificate is the one built in or none: a certificate no root vouches for counts only as that one,
  // the file's digest having been checked all the same.
  rook::Sha256Digest certificate{};
  if (!rook::Sha256Of(signature.signerCertificate.data(), signature.signerCertificate.size(), certificate)) {
    return L"its certificate could not be compared (no SHA-256 from the system)";
  }
  if (certificate != m_signer) return L"it is signed with another certificate than the package's signer";
  return {};
}

ListedFile PackageTrust::CheckListed(const std::wstring& relativePath, HANDLE file) const {
  if (!m_signed) return ListedFile::kUnchecked;
  const rook::Sha256Digest* listed = m_listValid ? m_list.Find(relativePath) : nullptr;
  if (listed == nullptr) return ListedFile::kNotListed;
  rook::Sha256Digest digest{};
  // A file that cannot be read whole cannot be shown to be the one listed.
  if (!rook::Sha256OfFile(file, digest) || digest != *listed) return ListedFile::kDiffers;
  return ListedFile::kListed;
}

std::wstring PackageTrust::Check(HANDLE file, const std::wstring& path) const {
  if (!m_signed) return {};
  if (!m_listValid) return L"the package's list is not valid";
  // Outside the package root (a copy checked when it was made) the signature alone decides.
  std::wstring relative;
  if (RelativeTo(m_root, path, relative)) {
    std::wstring refusal = ListedFileRefusal(CheckListed(relative, file));
    if (!refusal.empty()) return refusal;
  }
  return CheckSignature(file, path);
}

PackageRefusalHandler SetPackageRefusalHandler(PackageRefusalHandler handler) {
  // Returns the handler that was set before, so a caller can put it back later.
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
  std::wstring refusal = trust.Check(m_handle.Get(), path);
  std::wstring relative;
  if (refusal.empty() && trust.Signed() && RelativeTo(trust.Root(), path, relative)) {
    refusal = CheckNeighbours(trust, path, relative);
  }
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
    std::wstring relative;
    if (!RelativeTo(folder, path, relative)) return false;
    const bool list = IsListFile(relative);
    const rook::ScopedHandle file(OpenHeld(path));
    if (!file) {
      rook::Log(L"Could not be opened for its check (system error " + std::to_wstring(::GetLastError()) + L"): " +
                path);
      return false;
    }
    // The copy's own list is the one its uninstaller will believe: it must carry the signature too.
    const ListedFile listed = list ? ListedFile::kListed : trust.CheckListed(relative, file.Get());
    if (listed == ListedFile::kNotListed && !IsCodeOrSettings(relative)) return true;
    std::wstring refusal = ListedFileRefusal(listed);
    if (refusal.empty() && (list || IsProgramOrLibrary(path))) refusal = trust.CheckSignature(file.Get(), path);
    // Logged, not told: nothing was to run, and a file the run refused has been told of already.
    if (!refusal.empty()) {
      g_anyRefused = true;
      rook::Log(L"Refused for the uninstaller: " + path + L": " + refusal);
      return false;
    }
    ++checked;
    return true;
  });
  if (passed) {
    rook::Log(L"Package files checked: " + std::to_wstring(checked) + L" files below " + folder + L" in " +
              std::to_wstring(::GetTickCount() - start) + L" ms");
  } else {
    rook::Log(L"Package files not all listed, unchanged and signed below " + folder);
  }
  return passed;
}
