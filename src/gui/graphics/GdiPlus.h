#pragma once
// The image decoder of the system, loaded from the system folder at run time and started when first used.
// Once the windows are built it can be let go (its thread, heaps and codecs with it); a later use starts it
// again.

#include <windows.h>

#include <cstdint>

#include "system/UniqueHandle.h"

namespace gs {

class GdiPlus {
public:
  // Status values of the decoder's calls.
  static constexpr int kOk = 0;
  static constexpr int kNotAvailable = 18;  // what the decoder says when it is not running

  // The process's one instance; the first call, and the first after Release, loads and starts the decoder.
  static GdiPlus& Instance();
  // Shuts the decoder down and unloads it. No other thread may be using it; references taken from
  // Instance before are invalid afterwards.
  static void Release();

  bool Running() const { return m_token != 0; }

  // A decoder bitmap from a file (colour management off); null on failure.
  int CreateBitmapFromFile(const wchar_t* fileName, void** bitmap) const;
  // A 32-bit DIB section of the decoder bitmap, transparent pixels over the background colour (ARGB).
  int CreateHBITMAPFromBitmap(void* bitmap, HBITMAP* result, uint32_t background) const;
  int DisposeImage(void* image) const;

  GdiPlus(const GdiPlus&) = delete;
  GdiPlus& operator=(const GdiPlus&) = delete;

private:
  GdiPlus();
  ~GdiPlus();

  using CreateBitmapFromFileFn = int(WINAPI*)(const wchar_t*, void**);
  using CreateHBITMAPFromBitmapFn = int(WINAPI*)(void*, HBITMAP*, uint32_t);
  using DisposeImageFn = int(WINAPI*)(void*);
  using ShutdownFn = void(WINAPI*)(ULONG_PTR);

  rook::ScopedModule m_library;
  ULONG_PTR m_token = 0;
  CreateBitmapFromFileFn m_createBitmapFromFile = nullptr;
  CreateHBITMAPFromBitmapFn m_createHBITMAPFromBitmap = nullptr;
  DisposeImageFn m_disposeImage = nullptr;
  ShutdownFn m_shutdown = nullptr;
};

}  // namespace gs
