#include "board/ModelTypeWmi.h"

#include <windows.h>

#include "engine/SuiteKeys.h"
#include "system/DllSearch.h"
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

void WriteModelTypeWmiFrom(const std::string& dllPath) {
  // Never freed: the vendor library may keep state for the rest of the process.
  const HMODULE module = rook::LoadLibraryFromPath(ToWideString(dllPath));
  if (module == nullptr) return;
  const auto open = rook::GetExport<OpenFn>(module, "RiZUD_Open");
  const auto close = rook::GetExport<CloseFn>(module, "RiZUD_Close");
  const auto getDeviceStatus = rook::GetExport<GetDeviceStatusFn>(module, "RiZUD_GetDeviceStatus");
  if (open == nullptr || open() != 1) return;
  if (getDeviceStatus != nullptr) {
    DWORD value = 0;
    if (getDeviceStatus(kModelTypeDevice, &value) == 1) {
      rook::RegAccessor key;
      if (key.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey, true, false)) {
        if (key.WriteDword("Model Type WMI", value)) key.Flush();
      }
    }
  }
  if (close != nullptr) close();
}

void WriteModelTypeWmi() { WriteModelTypeWmiFrom(GetProgramFolder() + "DrvResource\\WmiProbe.dll"); }
