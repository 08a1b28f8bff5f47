// Stand-in for the helper service program.
//   KprtSvc.exe -Embedding  (started by COM) serves the class until its last object is released and a
//                           short idle time has passed.
//   KprtSvc.exe             (started by the setup program's probe loop) registers the class and ends.
// Knob: a file "KprtSvc.late" beside it holding a number N: the first N plain starts register nothing
// (counted in "KprtSvc.count" beside it).

#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>

#include "KprtClass.h"
#include "ToolLog.h"

namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
std::atomic<bool> g_everServed{false};
std::atomic<DWORD> g_lastBusy{0};

void Release1(std::atomic<long>& counter) {
  if (--counter == 0) g_lastBusy = ::GetTickCount();
}

// A COM interface has no virtual destructor (it would change the vtable COM callers use); these objects
// are destroyed by their own Release, never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ServiceObject final : public IUnknown {
public:
  ServiceObject() {
    ++g_objects;
    g_everServed = true;
  }
  ~ServiceObject() { Release1(g_objects); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown)) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

private:
  std::atomic<ULONG> m_refs{1};
};

class ServiceFactory final : public IClassFactory {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Static lifetime: the process ends by its idle rule, not by the factory's count.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    ServiceObject* object = new ServiceObject();
    const HRESULT hr = object->QueryInterface(riid, out);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      ++g_locks;
    } else {
      Release1(g_locks);
    }
    return S_OK;
  }
};
#pragma GCC diagnostic pop

bool HasEmbeddingSwitch(const wchar_t* commandLine) {
  std::wstring text = commandLine;
  for (auto& c : text) c = static_cast<wchar_t>(::towlower(c));
  return text.find(L"-embedding") != std::wstring::npos || text.find(L"/embedding") != std::wstring::npos;
}

int Serve() {
  if (FAILED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 3;
  CLSID clsid = {};
  ::CLSIDFromString(kprt::kClassText, &clsid);
  static ServiceFactory factory;
  DWORD cookie = 0;
  if (FAILED(::CoRegisterClassObject(clsid, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
    toollog::RecordNote(L"register-failed");
    ::CoUninitialize();
    return 4;
  }
  const DWORD start = ::GetTickCount();
  g_lastBusy = start;
  for (;;) {
    ::Sleep(50);
    if (g_objects > 0 || g_locks > 0) continue;
    const DWORD now = ::GetTickCount();
    // A client that never came still lets the server end, only later.
    const DWORD idleLimit = g_everServed ? 500 : 10000;
    if (now - g_lastBusy >= idleLimit) break;
  }
  ::CoRevokeClassObject(cookie);
  ::CoUninitialize();
  return 0;
}

// Counts plain starts; true while the "late" knob still holds registration back.
bool StillLate() {
  const std::wstring folder = toollog::ModuleFolder();
  FILE* knob = _wfopen((folder + L"KprtSvc.late").c_str(), L"r");
  if (knob == nullptr) return false;
  int late = 0;
  if (fscanf(knob, "%d", &late) != 1) late = 0;
  fclose(knob);
  const std::wstring countPath = folder + L"KprtSvc.count";
  int count = 0;
  if (FILE* in = _wfopen(countPath.c_str(), L"r")) {
    if (fscanf(in, "%d", &count) != 1) count = 0;
    fclose(in);
  }
  ++count;
  if (FILE* out = _wfopen(countPath.c_str(), L"w")) {
    fprintf(out, "%d\n", count);
    fclose(out);
  }
  return count <= late;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  toollog::RecordStart();
  if (HasEmbeddingSwitch(::GetCommandLineW())) return Serve();
  if (StillLate()) {
    toollog::RecordNote(L"late");
    return 0;
  }
  return kprt::RegisterClassServer(toollog::ModulePath()) ? 0 : 1;
}
