#pragma once
// rook::WinFileFindA (one FindFirstFile search) and rook::WinDirTraverser (depth-first walk).

#include <windows.h>

#include <deque>
#include <memory>
#include <stack>
#include <string>

namespace rook {

class WinFileFindA {
public:
  WinFileFindA() = default;
  ~WinFileFindA();
  WinFileFindA(const WinFileFindA&) = delete;
  WinFileFindA& operator=(const WinFileFindA&) = delete;

  // Opening an open search is a programming error.
  [[nodiscard]] bool Open(const std::string& pattern);
  void Next();
  bool IsEnd() const { return !m_valid; }
  bool IsOpen() const { return m_data != nullptr; }
  const WIN32_FIND_DATAA& GetData() const { return *m_data; }
  void Close();

private:
  std::unique_ptr<WIN32_FIND_DATAA> m_data;
  HANDLE m_handle = INVALID_HANDLE_VALUE;
  bool m_valid = false;
};

class WinDirTraverser {
public:
  WinDirTraverser() = default;
  ~WinDirTraverser();
  WinDirTraverser(const WinDirTraverser&) = delete;
  WinDirTraverser& operator=(const WinDirTraverser&) = delete;

  // Trailing backslashes of the start folder are removed. Always true; a missing folder ends at once.
  bool Open(const std::string& startFolder, bool recursive);
  bool IsEnd() const { return m_searches.empty(); }
  // The current entry; valid only while not at the end.
  const WIN32_FIND_DATAA& GetData() const;
  // The folder whose entries the current search returns, without trailing backslash.
  const std::string& GetFolder() const { return m_folder; }
  void Next();
  void Close();

private:
  void Settle();
  void Push();

  bool m_recursive = false;
  std::string m_folder;
  std::stack<std::unique_ptr<WinFileFindA>, std::deque<std::unique_ptr<WinFileFindA>>> m_searches;
};

}  // namespace rook
