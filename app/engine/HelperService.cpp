#include "engine/HelperService.h"

#include <windows.h>
// windows.h first
#include <objbase.h>

#include <cwctype>
#include <memory>

#include "engine/PackageFile.h"
#include "system/ComPtr.h"
#include "system/TextConv.h"
#include "system/WinRegistry.h"

namespace {

constexpr wchar_t kHelperServiceClass[] = L"{BC50CF2A-E12C-4F18-90CE-714CC8600CEE}";
constexpr char kHelperServiceKey[] = "SOFTWARE\\VINTRAL\\KPRT";

// The program COM starts for the class, without its arguments; empty when none is registered.
std::wstring ClassServerPath() {
  rook::RegAccessor key;
  std::wstring command;
  if (!key.OpenForRead(HKEY_CLASSES_ROOT, "CLSID\\" + ToAnsiString(kHelperServiceClass) + "\\LocalServer32") ||
      !key.ReadStringW(L"", command) || command.empty()) {
    return {};
  }
  if (command[0] == L'"') {
    const size_t end = command.find(L'"', 1);
    return end == std::wstring::npos ? std::wstring() : command.substr(1, end - 1);
  }
  std::wstring lower = command;
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  const size_t exe = lower.find(L".exe");
  return exe == std::wstring::npos ? command : command.substr(0, exe + 4);
}

}  // namespace

bool IsHelperServiceAvailable() {
  CLSID clsid = {};
  if (FAILED(::CLSIDFromString(kHelperServiceClass, &clsid))) return false;
  // COM starts the class's program itself, with this program's rights: it is held and checked as any
  // program of the package while COM may start it. One that cannot be opened is left to COM to fail on.
  std::unique_ptr<HeldPackageFile> server;
  const std::wstring serverPath = ClassServerPath();
  if (!serverPath.empty()) {
    server = std::make_unique<HeldPackageFile>(serverPath);
    if (server->Refused()) return false;
  }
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
