#include "gui/graphics/GdiPlus.h"

#include <mutex>
#include <string>

#include "system/Trace.h"

namespace gs {

namespace {

// The decoder's start-up parameters: version 1, no debug callback, its own background thread, external
// codecs allowed.
struct StartupInput {
  UINT32 version = 1;
  void* debugEventCallback = nullptr;
  BOOL suppressBackgroundThread = FALSE;
  BOOL suppressExternalCodecs = FALSE;
};
using StartupFn = int(WINAPI*)(ULONG_PTR*, const StartupInput*, void*);

// Only the copy in the system folder: a gdiplus.dll planted beside the program must never load.
HMODULE LoadFromSystemFolder() {
  HMODULE module = ::LoadLibraryExW(L"gdiplus.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module != nullptr || ::GetLastError() != ERROR_INVALID_PARAMETER) return module;
  // Systems without the search flags refuse it: the full path keeps the search out all the same.
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\gdiplus.dll";
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <class Fn>
Fn Export(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

std::mutex g_instanceGuard;
// Not a static object: nothing shuts the decoder down while the process ends.
GdiPlus* g_instance = nullptr;

}  // namespace

GdiPlus& GdiPlus::Instance() {
  const std::lock_guard<std::mutex> lock(g_instanceGuard);
  if (g_instance == nullptr) g_instance = new GdiPlus;
  return *g_instance;
}

void GdiPlus::Release() {
  const std::lock_guard<std::mutex> lock(g_instanceGuard);
  delete g_instance;
  g_instance = nullptr;
}

GdiPlus::~GdiPlus() {
  if (m_token != 0) m_shutdown(m_token);
}

GdiPlus::GdiPlus() : m_library(LoadFromSystemFolder()) {
  if (!m_library) {
    rook::Trace("gdiplus.dll cannot be loaded from the system folder (%lu)", ::GetLastError());
    return;
  }
  auto startup = Export<StartupFn>(m_library.Get(), "GdiplusStartup");
  m_createBitmapFromFile = Export<CreateBitmapFromFileFn>(m_library.Get(), "GdipCreateBitmapFromFile");
  m_createHBITMAPFromBitmap = Export<CreateHBITMAPFromBitmapFn>(m_library.Get(), "GdipCreateHBITMAPFromBitmap");
  m_disposeImage = Export<DisposeImageFn>(m_library.Get(), "GdipDisposeImage");
  m_shutdown = Export<ShutdownFn>(m_library.Get(), "GdiplusShutdown");
  if (startup == nullptr || m_createBitmapFromFile == nullptr || m_createHBITMAPFromBitmap == nullptr ||
      m_disposeImage == nullptr || m_shutdown == nullptr) {
    rook::Trace("gdiplus.dll lacks an export the image loaders need");
    return;
  }
  const StartupInput input;
  ULONG_PTR token = 0;
  const int status = startup(&token, &input, nullptr);
  if (status != kOk) {
    rook::Trace("GdiplusStartup failed (%d)", status);
    return;
  }
  m_token = token;
}

int GdiPlus::CreateBitmapFromFile(const wchar_t* fileName, void** bitmap) const {
  *bitmap = nullptr;
  if (!Running()) return kNotAvailable;
  return m_createBitmapFromFile(fileName, bitmap);
}

int GdiPlus::CreateHBITMAPFromBitmap(void* bitmap, HBITMAP* result, uint32_t background) const {
  *result = nullptr;
  if (!Running()) return kNotAvailable;
  return m_createHBITMAPFromBitmap(bitmap, result, background);
}

int GdiPlus::DisposeImage(void* image) const {
  if (!Running()) return kNotAvailable;
  return m_disposeImage(image);
}

}  // namespace gs
