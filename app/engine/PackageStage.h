#pragma once
// The package as this elevated program runs it: each folder of it copied, before anything in it starts or
// loads, into a staging folder only administrators and SYSTEM can write (beside the data folder, made with
// its rules and held), each file checked in its copy, and everything started and loaded from there. At the
// end of an install the staged copy, completed, becomes the uninstaller copy; otherwise it goes.

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "engine/FolderOperations.h"
#include "engine/PackageFile.h"
#include "system/UniqueHandle.h"

// What the check says of one file of the package in its staged copy.
struct StagedFileVerdict {
  enum Kind {
    kKeep,      // staged
    kLeaveOut,  // never copied: logged, the staging goes on
    kRefuse,    // the run must not use it: logged, told, and nothing that holds it is staged
  };
  Kind kind = kKeep;
  std::wstring reason;  // for kLeaveOut and kRefuse
};

// Judges one staged file: its path below the package root ("Alpha\\AppSetup\\Setup.exe") and its copy, open
// for reading at its start.
using StagedFileCheck = std::function<StagedFileVerdict(const std::wstring& relativePath, HANDLE copy)>;

// The package's rule: under a built-in signer, a file the signed list does not name is left out, one that
// differs from it refused, and every program and library (".exe", ".dll") must be signed by the signer;
// without one, everything is kept.
StagedFileCheck SignatureCheck(const PackageTrust& trust = PackageTrust::OfThisProgram());

class PackageStage {
public:
  // package: the folder staged from (ending in a backslash); stagingFolder: where its copy is made (a full
  // path without a trailing backslash, beside the data folder). Nothing happens before Open.
  PackageStage(std::wstring package, std::string stagingFolder, StagedFileCheck check = SignatureCheck());
  // The package is the checked copy already (the uninstaller copy runs from the data folder): nothing is
  // staged and everything runs where it lies.
  static std::unique_ptr<PackageStage> InPlace(std::wstring package);
  // Drops the staging folder unless it became the uninstaller copy.
  ~PackageStage();
  PackageStage(const PackageStage&) = delete;
  PackageStage& operator=(const PackageStage&) = delete;

  // Makes the staging folder anew with the data folder's rules and holds it and the package folder.
  [[nodiscard]] bool Open();
  [[nodiscard]] bool IsInPlace() const { return m_inPlace; }

  // Stages the entry relative (a file or folder below the package root, levels apart by backslashes) and
  // returns its path in the staged copy (a folder's ending in a backslash); empty when it could not be
  // staged (logged; a refusal told). An entry staged before is not copied again. refused, when given, says
  // whether it failed because a file in it was refused (now or before).
  [[nodiscard]] std::wstring Stage(const std::wstring& relative, bool* refused = nullptr);
  // The staged counterpart of path, a path in the package: the package's top-level folder holding it (or
  // the file itself when it lies at the top) is staged first. Empty when that fails or path is not below
  // the package. A path elsewhere is not the package's.
  [[nodiscard]] std::wstring StageContaining(const std::wstring& path, bool* refused = nullptr);
  // Stages the entry relative (the folder of a library that stays loaded until the process ends) into a
  // folder of its own beside the staging folder: a folder with a loaded library in it cannot
  // be renamed on Windows, and the staged copy is renamed into place. That folder goes with the next start.
  // Its path there (a folder's ending in a backslash), or empty as Stage.
  [[nodiscard]] std::wstring StageApart(const std::wstring& relative);
  // Stages the files the package root holds itself (not its folders): what the programs and libraries at the
  // root find beside them. False as Stage is.
  [[nodiscard]] bool StageTopFiles(bool* refused = nullptr);
  // Stages everything not staged yet, to make the whole package's copy; false when anything of it could
  // not be copied or was refused (this run or before).
  [[nodiscard]] bool StageAll();

  // The package staged from, ending in a backslash.
  [[nodiscard]] const std::wstring& Package() const { return m_package; }
  // Where the staged package lies, ending in a backslash (the package itself when IsInPlace).
  [[nodiscard]] const std::wstring& Root() const { return m_root; }
  // The staging folder, no trailing backslash (empty when IsInPlace).
  [[nodiscard]] const std::string& Folder() const { return m_folder; }
  // The staging folder's hold, for renaming it into place: from here on no program of it may run (a
  // program's working folder there would keep it from being renamed), and nothing more is staged but by
  // StageAll. Not Held when the folder is no longer the one made.
  [[nodiscard]] HeldFolder& Hold();
  // Whether anything of the package was refused while staging.
  [[nodiscard]] bool AnyRefused() const { return m_anyRefused; }

  // The staged copy is now the uninstaller copy at dataFolder (no trailing backslash): it is not dropped,
  // and nothing more is staged.
  void BecameUninstallerCopy(const std::string& dataFolder);
  [[nodiscard]] bool IsUninstallerCopy() const { return m_uninstallerCopy; }
  // Deletes the staging folder (a run that installs nothing, an uninstall); nothing more is staged.
  void Drop();

private:
  PackageStage() = default;
  // False when it could not be staged; refused then says whether a refusal was the cause.
  [[nodiscard]] bool StageLocked(const std::wstring& relative, bool& refused, bool topFilesOnly = false);
  // Waits a little for the programs started from the staging folder to end, so that it can go.
  void WaitForProgramsInside() const;

  std::mutex m_lock;
  std::wstring m_package;
  std::string m_folder;
  std::wstring m_root;
  StagedFileCheck m_check;
  bool m_inPlace = false;
  bool m_open = false;
  bool m_anyRefused = false;
  bool m_uninstallerCopy = false;
  rook::ScopedHandle m_source;
  // While programs run from it: no delete sharing, so nobody may rename or delete it, and no delete
  // access, so a program may have its working folder there.
  rook::ScopedHandle m_weakHold;
  BY_HANDLE_FILE_INFORMATION m_identity = {};
  std::unique_ptr<HeldFolder> m_held;  // for the rename into place
  std::set<std::wstring> m_staged;     // entries staged whole, lower case
  std::set<std::wstring> m_refused;    // entries that held a refused file, lower case
};
