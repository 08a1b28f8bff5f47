// Measurement probes for the benchmark.
//   ComProbe.exe          creates one object of the helper service's COM class (starting its server when
//                         needed) and releases it: the cost the setup program's service probe pays. Exit
//                         code 0 when the object could be created.
//   ComProbe.exe /window  creates and destroys one window, so that the prefix's desktop process is running
//                         before a measurement (its start belongs to Wine, not to the program measured).
#include <windows.h>
// windows.h first
#include <objbase.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "/window") == 0) {
    HWND window =
        ::CreateWindowExW(0, L"STATIC", L"warm-up", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) return 1;
    ::DestroyWindow(window);
    return 0;
  }
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CLSID clsid;
  ::CLSIDFromString(L"{BC50CF2A-E12C-4F18-90CE-714CC8600CEE}", &clsid);
  IUnknown* object = nullptr;
  const HRESULT hr =
      ::CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object));
  if (SUCCEEDED(hr)) object->Release();
  ::CoUninitialize();
  return SUCCEEDED(hr) ? 0 : 1;
}
