#include "engine/PackageStage.h"

#include <cwctype>
#include <utility>
#include <vector>

#include "engine/DataFolder.h"
#include "engine/PackageList.h"
#include "system/FileExists.h"
#include "system/LogSink.h"
#include "system/ProcessList.h"
#include "system/TextConv.h"

namespace {

// How long the staging folder's drop waits for the programs started from it, all together.
constexpr DWORD kProgramEndMs = 3000;

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

bool IsProgramOrLibrary(const std::wstring& name) {
  if (name.size() < 4) return false;
  const std::wstring extension = Lower(name.substr(name.size() - 4));
  return extension == L".exe" || extension == L".dll";
}

// Whether key names entry itself or something below it.
bool IsAtOrBelow(const std::wstring& key, const std::wstring& entry) {
  return key == entry ||
         (key.size() > entry.size() && key.compare(0, entry.size(), entry) == 0 && key[entry.size()] == L'\\');
}

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
  return path.size() > folder.size() &&
         ::CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The full name of the open file, for the trust provider; fallback when the system cannot tell it.
std::wstring FinalPathOf(HANDLE file, const std::wstring& fallback) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return fallback;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
  return fallback;
}

// Where StageApart puts its copies: beside the staging folder.
std::string ApartFolderOf(const std::string& staging) { return staging + ".lib"; }

}  // namespace

StagedFileCheck SignatureCheck(const PackageTrust& trust) {
  return [&trust](const std::wstring& relativePath, HANDLE copy) {
    StagedFileVerdict verdict;
    if (!trust.Signed()) return verdict;
    if (!trust.ListValid()) {
      // Without a list to hold them to, no file of the package is used: left out, a program the run needs
      // would look merely absent.
      verdict.kind = StagedFileVerdict::kRefuse;
      verdict.reason = L"the package's list is not valid";
      return verdict;
    }
    // The list leaves itself out; the uninstaller copy needs it to check itself when it runs.
    if (::CompareStringOrdinal(relativePath.c_str(), -1, PackageList::kFileName, -1, TRUE) == CSTR_EQUAL) {
      verdict.reason = trust.CheckSignature(copy, FinalPathOf(copy, relativePath));
      if (!verdict.reason.empty()) verdict.kind = StagedFileVerdict::kRefuse;
      return verdict;
    }
    const ListedFile listed = trust.CheckListed(relativePath, copy);
    switch (listed) {
      case ListedFile::kUnchecked:
      case ListedFile::kListed:
        break;
      case ListedFile::kNotListed:
        // Whatever the package gained beside the signed files is never copied. A program or library there is
        // what someone meant to run or load (a library beside a setup loads before System32's): the package
        // is not as it was signed, and what holds it is refused rather than run without it. Other files (a
        // log an installer left) are left out.
        verdict.kind = IsProgramOrLibrary(relativePath) ? StagedFileVerdict::kRefuse : StagedFileVerdict::kLeaveOut;
        verdict.reason = ListedFileRefusal(listed);
        return verdict;
      case ListedFile::kDiffers:
        verdict.kind = StagedFileVerdict::kRefuse;
        verdict.reason = ListedFileRefusal(listed);
        return verdict;
    }
    if (!IsProgramOrLibrary(relativePath)) return verdict;
    // The provider is given the copy's own name: the handle is what it reads.
    verdict.reason = trust.CheckSignature(copy, FinalPathOf(copy, relativePath));
    if (!verdict.reason.empty()) verdict.kind = StagedFileVerdict::kRefuse;
    return verdict;
  };
}

PackageStage::PackageStage(std::wstring package, std::string stagingFolder, StagedFileCheck check)
    : m_package(std::move(package)), m_folder(std::move(stagingFolder)), m_check(std::move(check)) {
  if (!m_package.empty() && m_package.back() != L'\\') m_package += L'\\';
  while (!m_folder.empty() && m_folder.back() == '\\') m_folder.pop_back();
  m_root = ToWideString(m_folder) + L"\\";
}

std::unique_ptr<PackageStage> PackageStage::InPlace(std::wstring package) {
  std::unique_ptr<PackageStage> stage(new PackageStage());
  stage->m_package = std::move(package);
  if (!stage->m_package.empty() && stage->m_package.back() != L'\\') stage->m_package += L'\\';
  stage->m_root = stage->m_package;
  stage->m_inPlace = true;
  rook::Log(L"Nothing staged: the program runs from the uninstaller copy, checked when it was made: " +
            stage->m_package);
  return stage;
}

PackageStage::~PackageStage() { Drop(); }

bool PackageStage::Open() {
  const std::lock_guard<std::mutex> lock(m_lock);
  if (m_inPlace) return true;
  if (m_open) return true;
  // What an earlier run kept loaded goes first.
  if (!m_folder.empty() && !FreeDataFolderPath(ApartFolderOf(m_folder))) {
    rook::Log("The folder of the libraries an earlier run kept loaded could not be removed: " +
              ApartFolderOf(m_folder));
  }
  if (m_folder.empty() || !CreateFreshDataFolder(m_folder)) {
    rook::Log("Staging folder could not be made: " + m_folder);
    return false;
  }
  // Held until the run ends or it is renamed into place: nobody may swap it for a link meanwhile.
  m_held = std::make_unique<HeldFolder>(std::string());
  m_weakHold.Reset(::CreateFileA(m_folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  const bool held = m_weakHold && ::GetFileInformationByHandle(m_weakHold.Get(), &m_identity) &&
                    (m_identity.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    !(m_identity.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  // The package folder is opened once: every entry is reached below this handle, whatever its path
  // becomes meanwhile.
  m_source.Reset(OpenFolderToCopy(m_package));
  if (!held || !m_source) {
    rook::Log(L"Staging folder could not be held, or the package folder opened (it must be a folder, not a link): " +
              m_package);
    m_weakHold.Reset();
    m_source.Reset();
    (void)DeleteFolder(GetCommonAppDataBase(), m_folder);
    return false;
  }
  m_open = true;
  rook::Log(L"Staging folder made, only administrators and SYSTEM can change it: " + m_root + L"; the package " +
            m_package + L" runs from there");
  return true;
}

bool PackageStage::StageLocked(const std::wstring& relative, bool& refused, bool topFilesOnly) {
  refused = false;
  // The root's own files are recorded apart: they are not everything below the root.
  const std::wstring key = topFilesOnly ? std::wstring(L"*") : Lower(relative);
  for (const std::wstring& staged : m_staged) {
    if (staged.empty() || IsAtOrBelow(key, staged)) return true;
  }
  // A refused file is told once: whatever holds it, or lies in it, stays unstaged, quietly, from then on.
  for (const std::wstring& entry : m_refused) {
    if (key.empty() || key == L"*" || IsAtOrBelow(key, entry) || IsAtOrBelow(entry, key)) {
      refused = true;
      return false;
    }
  }
  const DWORD start = ::GetTickCount();
  HandleCopyRules rules;
  bool refusedHere = false;
  rules.check = [this, &refusedHere](const std::wstring& path, HANDLE copy) {
    const StagedFileVerdict verdict = m_check ? m_check(path, copy) : StagedFileVerdict{};
    switch (verdict.kind) {
      case StagedFileVerdict::kKeep:
        return CopiedFileStep::kKeep;
      case StagedFileVerdict::kLeaveOut:
        rook::Log(L"Left out of the staged copy: " + m_package + path + L": " + verdict.reason);
        return CopiedFileStep::kDrop;
      case StagedFileVerdict::kRefuse:
        break;
    }
    m_anyRefused = true;
    refusedHere = true;
    RefusePackageFile(m_package + path, verdict.reason);
    return CopiedFileStep::kStop;
  };
  rules.topFilesOnly = topFilesOnly;
  // What was staged before is what runs: it is never read again, whatever the package has become.
  rules.skipTop = [this](const std::wstring& name, bool folder) {
    return m_staged.count(folder ? Lower(name) : std::wstring(L"*")) != 0 || m_staged.count(Lower(name)) != 0;
  };
  rules.leftOut = [this](const std::wstring& path, const wchar_t* what) {
    rook::Log(L"Not staged, not followed: " + m_package + path + L" is " + what);
  };
  if (!CopyByHandles(m_source.Get(), relative, m_root, rules)) {
    if (refusedHere) {
      m_refused.insert(key);
      refused = true;
    } else {
      rook::Log(L"Could not be staged (system error " + std::to_wstring(::GetLastError()) + L"): " + m_package +
                relative);
    }
    return false;
  }
  // Left out whole (a link, a second name, not to be copied): there is nothing of it to run.
  if (!relative.empty() && ::GetFileAttributesW((m_root + relative).c_str()) == INVALID_FILE_ATTRIBUTES) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  m_staged.insert(key);
  rook::Log(L"Staged and checked: " + (topFilesOnly ? L"the files of " + m_package : m_package + relative) + L" in " +
            std::to_wstring(::GetTickCount() - start) + L" ms");
  return true;
}

std::wstring PackageStage::Stage(const std::wstring& relative, bool* refused) {
  const std::lock_guard<std::mutex> lock(m_lock);
  bool wasRefused = false;
  const bool staged = m_inPlace || (m_open && StageLocked(relative, wasRefused));
  if (refused != nullptr) *refused = wasRefused;
  if (!staged) return {};
  std::wstring path = m_root + relative;
  // Left out (a link, a second name, a file not to be copied): there is nothing of it to run.
  if (!m_inPlace && ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  if (IsFolder(path) && path.back() != L'\\') path += L'\\';
  return path;
}

HeldFolder& PackageStage::Hold() {
  const std::lock_guard<std::mutex> lock(m_lock);
  if (m_held->Held() || !m_open || !m_weakHold) return *m_held;
  // A program still running from it (the helper service's server, once idle) would keep Windows from
  // renaming it.
  WaitForProgramsInside();
  // The weak hold lets no one else take the folder's delete access: it goes for the instant the rename's
  // hold is taken, and the folder then held must be the one made.
  m_weakHold.Reset();
  m_held = std::make_unique<HeldFolder>(m_folder);
  BY_HANDLE_FILE_INFORMATION now = {};
  const rook::ScopedHandle look(
      ::CreateFileA(m_folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!m_held->Held() || !look || !::GetFileInformationByHandle(look.Get(), &now) ||
      now.dwVolumeSerialNumber != m_identity.dwVolumeSerialNumber || now.nFileIndexHigh != m_identity.nFileIndexHigh ||
      now.nFileIndexLow != m_identity.nFileIndexLow) {
    rook::Log("Staging folder is no longer the one made: " + m_folder);
    m_held->Release();
    m_open = false;
  }
  return *m_held;
}

std::wstring PackageStage::StageApart(const std::wstring& relative) {
  const std::lock_guard<std::mutex> lock(m_lock);
  if (m_inPlace) return m_package + relative;
  if (!m_open) return {};
  const std::string folder = ApartFolderOf(m_folder);
  if (!rook::FolderExists(folder) && !CreateFreshDataFolder(folder)) {
    rook::Log("Not staged, no folder for it: " + folder);
    return {};
  }
  const std::wstring root = ToWideString(folder) + L"\\";
  HandleCopyRules rules;
  rules.check = [this](const std::wstring& path, HANDLE copy) {
    const StagedFileVerdict verdict = m_check ? m_check(path, copy) : StagedFileVerdict{};
    if (verdict.kind == StagedFileVerdict::kKeep) return CopiedFileStep::kKeep;
    if (verdict.kind == StagedFileVerdict::kRefuse) {
      m_anyRefused = true;
      RefusePackageFile(m_package + path, verdict.reason);
    }
    return CopiedFileStep::kStop;
  };
  rules.leftOut = [this](const std::wstring& path, const wchar_t* what) {
    rook::Log(L"Not staged, not followed: " + m_package + path + L" is " + what);
  };
  std::wstring path = root + relative;
  if (!CopyByHandles(m_source.Get(), relative, root, rules) ||
      ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    rook::Log(L"Could not be staged apart: " + m_package + relative);
    return {};
  }
  if (IsFolder(path)) path += L'\\';
  rook::Log(L"Staged and checked apart, to stay loaded: " + m_package + relative + L" in " + root);
  return path;
}

bool PackageStage::StageTopFiles(bool* refused) {
  const std::lock_guard<std::mutex> lock(m_lock);
  bool wasRefused = false;
  const bool staged = m_inPlace || (m_open && StageLocked(L"", wasRefused, true));
  if (refused != nullptr) *refused = wasRefused;
  return staged;
}

std::wstring PackageStage::StageContaining(const std::wstring& path, bool* refused) {
  if (refused != nullptr) *refused = false;
  if (m_inPlace) return path;
  if (!StartsWithFolder(path, m_package)) {
    rook::Log(L"Not staged, not in the package " + m_package + L": " + path);
    return {};
  }
  const std::wstring relative = path.substr(m_package.size());
  const std::wstring top = relative.substr(0, relative.find(L'\\'));
  if (Stage(top, refused).empty()) return {};
  return m_root + relative;
}

bool PackageStage::StageAll() {
  const std::lock_guard<std::mutex> lock(m_lock);
  if (m_inPlace) return true;
  if (!m_open) return false;
  // A copy without what was refused is no uninstaller: it could not run what it would have to.
  if (m_anyRefused) {
    rook::Log(L"The package's copy stays incomplete: a file of it was refused: " + m_package);
    return false;
  }
  bool refused = false;
  return StageLocked(L"", refused);
}

void PackageStage::BecameUninstallerCopy(const std::string& dataFolder) {
  const std::lock_guard<std::mutex> lock(m_lock);
  m_open = false;
  m_uninstallerCopy = true;
  m_source.Reset();
  m_root = ToWideString(dataFolder) + L"\\";
  m_folder.clear();
}

void PackageStage::Drop() {
  const std::lock_guard<std::mutex> lock(m_lock);
  if (m_inPlace || !m_open) return;
  m_open = false;
  m_source.Reset();
  m_weakHold.Reset();
  m_held->Release();
  if (!rook::FolderExists(m_folder)) return;  // gone with a copy that failed
  bool dropped = DeleteFolder(GetCommonAppDataBase(), m_folder);
  if (!dropped) {
    // A program started from it may still be ending (the helper service's server, once idle).
    WaitForProgramsInside();
    dropped = DeleteFolder(GetCommonAppDataBase(), m_folder);
  }
  rook::Log((dropped ? "Staging folder dropped: " : "Staging folder could not be dropped whole: ") + m_folder);
}

void PackageStage::WaitForProgramsInside() const {
  std::vector<DWORD> ids;
  if (!rook::ListProcessIds(ids)) return;
  const DWORD start = ::GetTickCount();
  for (const DWORD pid : ids) {
    if (pid == 0 || pid == ::GetCurrentProcessId()) continue;
    rook::ScopedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
    if (!process || !rook::IsPathBelow(rook::GetProcessImagePath(process.Get()), m_root)) continue;
    const DWORD spent = ::GetTickCount() - start;
    if (spent >= kProgramEndMs) return;
    rook::Log(L"Waiting for a program started from the staging folder to end: process " + std::to_wstring(pid));
    // An end awaited, not a pause: it is as long under the tests' quick clock.
    (void)::WaitForSingleObject(process.Get(), kProgramEndMs - spent);
  }
}
