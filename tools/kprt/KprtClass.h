#pragma once
// The helper service's COM class and its registration, shared by the service program and its installer.

#include <string>

namespace kprt {

inline constexpr wchar_t kClassText[] = L"{BC50CF2A-E12C-4F18-90CE-714CC8600CEE}";
inline constexpr wchar_t kServiceKey[] = L"SOFTWARE\\VINTRAL\\KPRT";

// HKCR\CLSID\{class}\LocalServer32 = the quoted server path, in the process's default view.
bool RegisterClassServer(const std::wstring& serverPath);
// HKLM\SOFTWARE\VINTRAL\KPRT "EXEPATH" = serverPath.
bool WriteExePath(const std::wstring& serverPath);
// Whether a file of this name lies beside the running program.
bool KnobExists(const wchar_t* fileName);

}  // namespace kprt
