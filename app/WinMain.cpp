#include <windows.h>

#include <cstdlib>
#include <exception>

#include "SetupMain.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return SetupMain(instance); }

// The runtime's own handler of std::terminate names the exception's type on the standard error, which a
// windowed program has not, and brings the runtime's whole name demangler with it (some 60 KB of the
// program). This one ends the program as that one does, and says so to a debugger.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  ::OutputDebugStringA("Setup.exe: terminate called; the program ends\n");
  std::abort();
}
}  // namespace __gnu_cxx
