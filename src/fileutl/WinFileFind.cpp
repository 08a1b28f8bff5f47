/*
 * Walks the entries of a folder, and on request those of its sub-folders, with one Win32 search
 * per folder level. The traverser keeps the open searches on a stack beside the path of the folder
 * the top one reads: going down appends a name and pushes a search, finishing a search pops it and
 * cuts the name off again. Open and Next both end in Settle, so between calls either the top
 * search stands on an entry or the stack is empty.
 */
#include "fileutl/WinFileFind.h"

#include <cstring>

#include "system/Assert.h"

namespace rook {
namespace {

// The folder above: text before the last backslash; for a bare drive "C:x" the drive "C:".
std::string ParentFolder(const std::string& folder) {
  const size_t slash = folder.rfind('\\');
  if (slash != std::string::npos) return folder.substr(0, slash);
  const size_t colon = folder.find(':');
  if (colon != std::string::npos) return folder.substr(0, colon + 1);
  return std::string();
}

// Every sub-folder lists itself and its parent under these names; descending into them would walk
// in circles. They are still returned as entries.
bool IsDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

}  // namespace

WinFileFindA::~WinFileFindA() { Close(); }

bool WinFileFindA::Open(const std::string& pattern) {
  ORVO_ASSERT(!IsOpen());
  m_data = std::make_unique<WIN32_FIND_DATAA>();
  m_handle = ::FindFirstFileA(pattern.c_str(), m_data.get());
  if (m_handle == INVALID_HANDLE_VALUE) {
    // IsOpen goes by the data, so a failed search counts as closed and may be opened again.
    m_data.reset();
    m_valid = false;
    return false;
  }
  m_valid = true;
  return true;
}

void WinFileFindA::Next() {
  m_valid = m_handle != INVALID_HANDLE_VALUE && ::FindNextFileA(m_handle, m_data.get()) != FALSE;
}

void WinFileFindA::Close() {
  m_data.reset();
  if (m_handle != INVALID_HANDLE_VALUE) ::FindClose(m_handle);
  m_handle = INVALID_HANDLE_VALUE;
  m_valid = false;
}

WinDirTraverser::~WinDirTraverser() { Close(); }

bool WinDirTraverser::Open(const std::string& startFolder, bool recursive) {
  Close();
  m_folder = startFolder;
  while (!m_folder.empty() && m_folder.back() == '\\') m_folder.pop_back();
  m_recursive = recursive;
  Push();
  Settle();
  return true;
}

const WIN32_FIND_DATAA& WinDirTraverser::GetData() const {
  ORVO_ASSERT(!IsEnd());
  return m_searches.top()->GetData();
}

void WinDirTraverser::Next() {
  if (IsEnd()) return;
  const WIN32_FIND_DATAA& entry = m_searches.top()->GetData();
  if (m_recursive && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsDotEntry(entry.cFileName)) {
    m_folder += '\\';
    m_folder += entry.cFileName;
    Push();
  } else {
    m_searches.top()->Next();
  }
  Settle();
}

void WinDirTraverser::Close() {
  while (!m_searches.empty()) m_searches.pop();
  m_folder.clear();
}

// A search that cannot start is pushed anyway, already at its end, so Settle treats it like a finished one.
void WinDirTraverser::Push() {
  auto search = std::make_unique<WinFileFindA>();
  (void)search->Open(m_folder + "\\*");
  m_searches.push(std::move(search));
}

void WinDirTraverser::Settle() {
  // Several levels can end at once, hence the loop. When C:\a\b is done, the folder becomes C:\a,
  // whose search still stands on b and must step past it; if b was its last entry, C:\a ends too.
  while (!m_searches.empty() && m_searches.top()->IsEnd()) {
    m_searches.pop();
    m_folder = ParentFolder(m_folder);
    if (m_searches.empty()) return;
    m_searches.top()->Next();
  }
}

}  // namespace rook
