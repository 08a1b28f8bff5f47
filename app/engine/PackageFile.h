#pragma once
// The package's programs and libraries as this elevated program uses them. Each is held open without write
// or delete sharing from its check until it has been started or loaded, so nobody can change, replace or
// delete it in between. A build that names a package signer (fixed when it is built, never read from a file)
// uses a file of the package only when the package's list, signed with that signer's certificate, names it
// with the SHA-256 it has, and a program or library only when it is validly signed with that certificate
// too. A build that names none checks neither.

#include <windows.h>

#include <string>
#include <vector>

#include "engine/PackageList.h"
#include "system/Sha256.h"
#include "system/UniqueHandle.h"

// The SHA-256 of the certificate (its DER encoding) that the package must be signed with, as 64 hexadecimal
// digits; empty in a build that names no signer. Fixed when the program is built (the build setting
// ORVO_PACKAGE_SIGNER): every program that links the engine is given its definition by the build.
extern const char kBuiltInPackageSigner[];

// What the signed list says of one package file.
enum class ListedFile { kUnchecked, kListed, kNotListed, kDiffers };

// The rule the files of a package are held to.
class PackageTrust {
public:
  // The running program's rule: its built-in signer, and the list at the root of its own package (the
  // folder of the program), read once; the first call logs which rule holds.
  static const PackageTrust& OfThisProgram();
  // The rule for a signer (64 hexadecimal digits; empty: none, nothing is checked) and the package at root
  // (ending in a backslash), whose list is read and checked now when there is a signer.
  PackageTrust(const std::string& signer, const std::wstring& root);

  // Whether a signer is built in: then every file must be listed and every program and library signed.
  [[nodiscard]] bool Signed() const { return m_signed; }
  // Whether the package's list was read and its signature is the signer's (always false without a signer).
  [[nodiscard]] bool ListValid() const { return m_listValid; }
  // Empty when the open file passes (at path: below the root, it must be listed too); otherwise why it is
  // refused, for the log and the user.
  [[nodiscard]] std::wstring Check(HANDLE file, const std::wstring& path) const;
  // What the signed list says of one package file (path relative to the package root, as
  // "Apps\\X\\Setup.exe"), read through the given open handle: kUnchecked under a build that names no signer.
  // An invalid or missing list lists nothing.
  [[nodiscard]] ListedFile CheckListed(const std::wstring& relativePath, HANDLE file) const;
  // Empty when the open file at path is validly signed with the built-in signer's certificate, or when no
  // signer is built in; otherwise why not.
  [[nodiscard]] std::wstring CheckSignature(HANDLE file, const std::wstring& path) const;
  // One line for the log: which rule holds and why.
  [[nodiscard]] const std::wstring& Description() const { return m_description; }
  // The package root the list speaks of, ending in a backslash.
  [[nodiscard]] const std::wstring& Root() const { return m_root; }

private:
  [[nodiscard]] bool ReadList(std::wstring& why);

  bool m_signed = false;
  rook::Sha256Digest m_signer{};
  std::wstring m_root;
  bool m_listValid = false;
  PackageList m_list;
  std::wstring m_description;
};

// Why a result of CheckListed refuses a file ("it is not on the package's list"); empty when it does not.
[[nodiscard]] std::wstring ListedFileRefusal(ListedFile listed);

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
// Under a built-in signer the other files of its folder (and of the folders below it, unless it lies at the
// package root) must match the list as well, and none of them that a program runs, loads or reads settings
// from (".dll", ".inf", ".ini" and the like) may be missing from it: a program loads libraries and reads
// settings from its own folder before any other.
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

// Checks every file below folder (ending in a backslash), a copy of the package: each must be on the list
// with the digest it has (but for files no program runs, loads or reads settings from, such as a log a
// program wrote beside itself), each program and library (".exe", ".dll") signed as HeldPackageFile checks it;
// false at the first refused one, which is logged and counts as a refusal but is not told to the refusal
// handler (nothing was to run). Nothing is checked, and true is returned, when no signer is built in.
[[nodiscard]] bool CheckPackageTree(const std::wstring& folder,
                                    const PackageTrust& trust = PackageTrust::OfThisProgram());
