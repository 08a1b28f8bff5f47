#include "system/LogFile.h"

#include <cwchar>

#include "system/ProtectedFile.h"

namespace rook {
namespace {

// Enough for every run of one second; past that the log is given up rather than searched for longer.
constexpr int kMaxSuffix = 100;

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &out[0], n, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring LogFileStamp(const SYSTEMTIME& time) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%04u%02u%02u%02u%02u%02u", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
                time.wSecond);
  return text;
}

std::wstring LogLineStamp(const SYSTEMTIME& time) {
  wchar_t text[40];
  std::swprintf(text, 40, L"%04u-%02u-%02u %02u:%02u:%02u.%03u", time.wYear, time.wMonth, time.wDay, time.wHour,
                time.wMinute, time.wSecond, time.wMilliseconds);
  return text;
}

bool LogFile::Create(const std::wstring& folder, const std::wstring& prefix, const SYSTEMTIME& now) {
  const std::wstring stem = folder + prefix + LogFileStamp(now);
  for (int n = 1; n <= kMaxSuffix; ++n) {
    const std::wstring path = stem + (n == 1 ? std::wstring() : L"_" + std::to_wstring(n)) + L".log";
    // CREATE_NEW: a run in the same second, even one starting at this very moment, keeps its own file.
    // Others may read (and delete) it while the program writes. The name is predictable in a folder anyone
    // may write to: a link planted at it is met as the link itself (which exists), never followed.
    ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file && !IsPlainFile(file.Get())) {
      file.Reset();
      continue;
    }
    if (file) return Adopt(std::move(file), path);
    if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool LogFile::CreateAt(const std::wstring& path) {
  // The name comes from a command line and may lie anywhere: never through a link, never into a file with
  // a second name, and the folders made for it only administrators may change.
  ScopedHandle file = CreatePlainFile(path);
  return file && Adopt(std::move(file), path);
}

bool LogFile::Adopt(ScopedHandle file, const std::wstring& path) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_file = std::move(file);
  m_path = path;
  // The byte-order mark lets every Windows editor read the file as UTF-8.
  static const char kBom[] = "\xEF\xBB\xBF";
  DWORD written = 0;
  if (!::WriteFile(m_file.Get(), kBom, 3, &written, nullptr)) m_file.Reset();
  return static_cast<bool>(m_file);
}

void LogFile::Write(const std::wstring& line) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  try {
    // One event, one line: line ends inside a text (a system message ends in one) become blanks.
    std::wstring text = line;
    for (wchar_t& c : text) {
      if (c == L'\r' || c == L'\n') c = L' ';
    }
    while (!text.empty() && text.back() == L' ') text.pop_back();
    // The writing thread's id tells the worker's lines from the window's when they interleave.
    const std::wstring thread = L" [" + std::to_wstring(::GetCurrentThreadId()) + L"] ";
    const std::string bytes = ToUtf8(LogLineStamp(now) + thread + text) + "\r\n";
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_file) return;
    DWORD written = 0;
    // A full disk or a vanished share: no more attempts, so a broken log never slows the run.
    if (!::WriteFile(m_file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
      m_file.Reset();
    }
  } catch (...) {
    // No memory for the line: it is lost, the program goes on.
  }
}

}  // namespace rook
