#include "engine/HelperService.h"

#include <windows.h>
// windows.h first
#include <objbase.h>

#include "system/ComPtr.h"
#include "system/WinRegistry.h"

namespace {

constexpr wchar_t kHelperServiceClass[] = L"{BC50CF2A-E12C-4F18-90CE-714CC8600CEE}";
constexpr char kHelperServiceKey[] = "SOFTWARE\\VINTRAL\\KPRT";

}  // namespace

bool IsHelperServiceAvailable() {
  CLSID clsid = {};
  if (FAILED(::CLSIDFromString(kHelperServiceClass, &clsid))) return false;
  rook::ComPtr<IUnknown> object;
  const HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, object.Receive());
  return SUCCEEDED(hr) && object;
}

std::wstring GetKprtExePath() {
  rook::RegAccessor key;
  std::wstring path;
  // Wide: the service may live below a folder the ANSI code page cannot spell.
  if (!key.OpenForRead(HKEY_LOCAL_MACHINE, kHelperServiceKey) || !key.ReadStringW(L"EXEPATH", path)) return {};
  return path;
}
