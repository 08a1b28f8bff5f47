// Creates one object of the helper service's COM class (starting its server when needed) and releases
// it: the cost the setup program's service probe pays. Exit code 0 when the object could be created.
#include <windows.h>
// windows.h first
#include <objbase.h>

int main() {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CLSID clsid;
  ::CLSIDFromString(L"{BC50CF2A-E12C-4F18-90CE-714CC8600CEE}", &clsid);
  IUnknown* object = nullptr;
  const HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                        reinterpret_cast<void**>(&object));
  if (SUCCEEDED(hr)) object->Release();
  ::CoUninitialize();
  return SUCCEEDED(hr) ? 0 : 1;
}
