#include "board/ModelTypeWmi.h"

#include <windows.h>

#include "engine/PackageFile.h"
#include "engine/SuiteKeys.h"
#include "system/DllSearch.h"
#include "system/LogSink.h"
#include "system/ModuleExport.h"
#include "system/ProgramPath.h"
#include "system/TextConv.h"
#include "system/WinRegistry.h"

namespace {

using OpenFn = int(WINAPI*)();
using CloseFn = int(WINAPI*)();
using GetDeviceStatusFn = int(WINAPI*)(DWORD deviceId, DWORD* value);

constexpr DWORD kModelTypeDevice = 0xA0000000;

}  // namespace

void WriteModelTypeWmiFrom(const std::string& dllPath) { WriteModelTypeWmiFrom(ToWideString(dllPath)); }

void WriteModelTypeWmiFrom(const std::wstring& dllPath) {
  // Held from its check until it is loaded: what runs is what was checked.
  HeldPackageFile file(dllPath);
  if (file.Refused()) {
    rook::Log(L"Model type WMI not recorded: " + dllPath + L" was refused");
    return;
  }
  // Never freed: the vendor library may keep state for the rest of the process.
  const HMODULE module = file.Usable() ? rook::LoadLibraryFromPath(dllPath) : nullptr;
  file.Release();
  if (module == nullptr) {
    rook::Log(L"Model type WMI not recorded: " + dllPath + L" did not load");
    return;
  }
  const auto open = rook::GetExport<OpenFn>(module, "RiZUD_Open");
  const auto close = rook::GetExport<CloseFn>(module, "RiZUD_Close");
  const auto getDeviceStatus = rook::GetExport<GetDeviceStatusFn>(module, "RiZUD_GetDeviceStatus");
  if (open == nullptr || open() != 1) {
    rook::Log("Model type WMI not recorded: RiZUD_Open missing or failing");
    return;
  }
  bool recorded = false;
  if (getDeviceStatus != nullptr) {
    DWORD value = 0;
    if (getDeviceStatus(kModelTypeDevice, &value) == 1) {
      rook::RegAccessor key;
      if (key.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey, true, false)) {
        recorded = key.WriteDword("Model Type WMI", value);
        if (recorded) key.Flush();
      }
      if (recorded) rook::Log("Model type WMI recorded: " + std::to_string(value));
    }
  }
  if (!recorded) rook::Log("Model type WMI not recorded: no value from the library or no suite key");
  if (close != nullptr) close();
}

// Wide: the package folder may be named outside the ANSI code page, and this must be the folder the
// installers ran from.
void WriteModelTypeWmi() { WriteModelTypeWmiFrom(GetProgramFolderW() + L"DrvResource\\WmiProbe.dll"); }
