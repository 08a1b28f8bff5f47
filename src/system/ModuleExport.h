#pragma once
// Typed lookup of a function a loaded library exports.

#include <windows.h>

namespace rook {

// The export as a pointer of type Fn; null when the library does not export the name.
template <class Fn>
Fn GetExport(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  // Through a plain function pointer type: FARPROC converts to it without a cast-function-type warning.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

}  // namespace rook
