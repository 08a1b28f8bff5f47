/*
 * Appends UTF-8 lines to a log beside the module this code is linked into, and to a second one
 * when ORVO_TOOL_LOG names it. RecordStart and RecordNote both go through Append, which puts the
 * module's file name before the text. Nothing is kept open between calls.
 */
#include "ToolLog.h"

#include <windows.h>

#include <cstdio>

namespace toollog {
namespace {

std::string ToUtf8(const std::wstring& text) {
  // The length is passed explicitly, and WideCharToMultiByte fails on a length of zero, so empty
  // text returns early.
  if (text.empty()) return {};
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

void AppendLine(const std::wstring& file, const std::string& line) {
  // Several substitutes may write the shared log at once: retry briefly while another holds it.
  for (int attempt = 0; attempt < 50; ++attempt) {
    // Sharing only for reading makes a second writer's open fail, which keeps lines whole. After
    // 50 attempts with 10 ms pauses, about half a second, the line is dropped silently.
    HANDLE h = ::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      ::WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      ::CloseHandle(h);
      return;
    }
    ::Sleep(10);
  }
}

std::wstring ExeName() {
  const std::wstring path = ModulePath();
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void Append(const std::wstring& text) {
  const std::string line = ToUtf8(ExeName() + L"|" + text) + "\n";
  AppendLine(ModulePath() + L".log", line);
  wchar_t shared[MAX_PATH];
  if (::GetEnvironmentVariableW(L"ORVO_TOOL_LOG", shared, MAX_PATH) > 0) AppendLine(shared, line);
}

}  // namespace

std::wstring ModulePath() {
  wchar_t path[MAX_PATH] = {};
  // A DLL records under its own name, not its host's.
  HMODULE self = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModulePath), &self);
  ::GetModuleFileNameW(self, path, MAX_PATH);
  return path;
}

std::wstring ModuleFolder() {
  const std::wstring path = ModulePath();
  // Without a backslash, npos + 1 wraps to 0 and the folder is empty.
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

void RecordStart() {
  wchar_t cwd[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, cwd);
  Append(std::wstring(::GetCommandLineW()) + L"|" + cwd);
}

void RecordNote(const std::wstring& text) { Append(text); }

}  // namespace toollog
