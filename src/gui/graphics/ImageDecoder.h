#pragma once
// The image decoder of the system (its imaging codecs), loaded from the system folder at run time and
// started when first used. It decodes a file straight into the 32-bit premultiplied bitmap the skin draws
// with: one decoded copy, no intermediate picture. Once the windows are built it is let go and its library
// unloaded; a later use starts it again.

#include <windows.h>

#include <wincodec.h>

#include "system/ComPtr.h"
#include "system/UniqueHandle.h"

namespace gs {

class ImageDecoder {
public:
  // The process's one instance; the first call, and the first after Release, loads and starts the decoder.
  static ImageDecoder& Instance();
  // Lets the decoder go and unloads its library. No other thread may be using it; references taken from
  // Instance before are invalid afterwards.
  static void Release();

  bool Running() const { return static_cast<bool>(m_factory); }

  // The PNG file (told by its first bytes; no other format is decoded) as a bottom-up 32-bit DIB section
  // with premultiplied alpha, its pixels as stored (no colour management); null when the file cannot be
  // read or decoded, or its picture is larger than a skin's (a side over 4096 pixels, or over 8 M pixels).
  // Safe from several threads at once.
  HBITMAP Decode(const wchar_t* fileName) const;

  ImageDecoder(const ImageDecoder&) = delete;
  ImageDecoder& operator=(const ImageDecoder&) = delete;

private:
  ImageDecoder();
  ~ImageDecoder() = default;

  using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);

  // An instance of one of the library's own classes, made by the library itself: the registry, which
  // could name another library, is never asked.
  HRESULT Create(REFCLSID clsid, REFIID iid, void** object) const;

  // Declared first: the interfaces below are released before the library goes.
  rook::ScopedModule m_library;
  GetClassObjectFn m_getClassObject = nullptr;
  rook::ComPtr<IWICImagingFactory> m_factory;
};

}  // namespace gs
