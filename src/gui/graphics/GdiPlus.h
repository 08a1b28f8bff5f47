#pragma once
// The image decoder of the system, loaded from the system folder at run time and started once for the
// life of the process (it is never shut down: images may be decoded until the end).

#include <windows.h>

#include <cstdint>

#include "system/UniqueHandle.h"

namespace gs {

class GdiPlus {
public:
  // Status values of the decoder's calls.
  static constexpr int kOk = 0;
  static constexpr int kNotAvailable = 18;  // what the decoder says when it is not running

  // The process's one instance; the first call loads and starts the decoder.
  static GdiPlus& Instance();

  bool Running() const { return m_token != 0; }

  // A decoder bitmap from a file (colour management off); null on failure.
  int CreateBitmapFromFile(const wchar_t* fileName, void** bitmap) const;
  // A 32-bit DIB section of the decoder bitmap, transparent pixels over the background colour (ARGB).
  int CreateHBITMAPFromBitmap(void* bitmap, HBITMAP* result, uint32_t background) const;
  int DisposeImage(void* image) const;

private:
  GdiPlus();

  using CreateBitmapFromFileFn = int(WINAPI*)(const wchar_t*, void**);
  using CreateHBITMAPFromBitmapFn = int(WINAPI*)(void*, HBITMAP*, uint32_t);
  using DisposeImageFn = int(WINAPI*)(void*);

  rook::ScopedModule m_library;
  ULONG_PTR m_token = 0;
  CreateBitmapFromFileFn m_createBitmapFromFile = nullptr;
  CreateHBITMAPFromBitmapFn m_createHBITMAPFromBitmap = nullptr;
  DisposeImageFn m_disposeImage = nullptr;
};

}  // namespace gs
