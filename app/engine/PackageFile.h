#pragma once
// The package's programs and libraries as this elevated program uses them. Each is held open without write
// or delete sharing from its check until it has been started or loaded, so nobody can change, replace or
// delete it in between; and when Setup.exe itself carries a signature, only a file validly signed with the
// same certificate is used at all. An unsigned Setup.exe (a test or demo build) checks no signatures.

#include <windows.h>

#include <string>
#include <vector>

#include "system/UniqueHandle.h"

// The rule a file of the package is held to, taken from a reference program's own signature.
class PackageTrust {
public:
  // The running program's rule, read from its own file once; the first call logs which rule holds.
  static const PackageTrust& OfThisProgram();
  // The rule of the program at referencePath (tests give a signed file of their own).
  explicit PackageTrust(const std::wstring& referencePath);

  // Whether the reference carries a signature, valid or not: then every file must match it.
  [[nodiscard]] bool Signed() const { return m_signed; }
  // Empty when the open file passes; otherwise why it is refused, for the log and the user.
  [[nodiscard]] std::wstring Check(HANDLE file, const std::wstring& path) const;
  // One line for the log: which rule holds and why.
  [[nodiscard]] const std::wstring& Description() const { return m_description; }

private:
  bool m_signed = false;
  std::vector<BYTE> m_certificate;  // the reference's signer; empty when its signature is not valid
  std::wstring m_description;
};

// Told when a program or library of the package is refused: its path and why. The engine shows nothing
// itself; the program installs the handler that tells the user.
using PackageRefusalHandler = void (*)(const std::wstring& path, const std::wstring& reason);
// Installs the handler (null: refusals are only logged) and returns the previous one. Set it before any
// thread may use a file of the package.
PackageRefusalHandler SetPackageRefusalHandler(PackageRefusalHandler handler);
// Whether a program or library has been refused since the program started; such a run ends as failed.
[[nodiscard]] bool AnyPackageFileRefused();
// Records a file of the package refused where it was checked on its way (its staged copy): logged, counted
// as a refusal and told to the refusal handler, as HeldPackageFile does. path names it in the package.
void RefusePackageFile(const std::wstring& path, const std::wstring& reason);

// A program or library of the package, opened and checked; start or load it by its path while this holds it.
class HeldPackageFile {
public:
  explicit HeldPackageFile(const std::wstring& path, const PackageTrust& trust = PackageTrust::OfThisProgram());
  HeldPackageFile(const HeldPackageFile&) = delete;
  HeldPackageFile& operator=(const HeldPackageFile&) = delete;

  // Held and passed: it may be started or loaded now.
  [[nodiscard]] bool Usable() const { return static_cast<bool>(m_handle); }
  // Its check failed: it is never to be used (logged and told to the refusal handler already).
  [[nodiscard]] bool Refused() const { return m_refused; }
  // Why it is not usable as a system error: the one opening it gave, or ERROR_ACCESS_DENIED when refused.
  [[nodiscard]] DWORD Error() const { return m_error; }
  // Lets it go once it has been started or loaded.
  void Release();

private:
  rook::ScopedHandle m_handle;
  bool m_refused = false;
  DWORD m_error = ERROR_SUCCESS;
};

// Checks every program and library (".exe", ".dll") below folder (ending in a backslash) as HeldPackageFile
// does, one after another; false at the first refused one, which is logged and counts as a refusal but is
// not told to the refusal handler (nothing was to run). Nothing is checked, and true is returned, when the
// trust asks for no signatures.
[[nodiscard]] bool CheckPackageTree(const std::wstring& folder,
                                    const PackageTrust& trust = PackageTrust::OfThisProgram());
