#include "gui/graphics/ImageDecoder.h"

#include <cstring>
#include <mutex>
#include <string>

#include "system/ComApartment.h"
#include "system/Trace.h"

namespace gs {

namespace {

// The skin's largest picture is the background at 200 % (1502 x 1100): a side longer than this, or more
// pixels than this, is no skin image and is refused before its pixels are asked for, so a planted file
// costs at most 32 MB.
constexpr UINT kLargestSide = 4096;
constexpr UINT64 kLargestPixels = UINT64{4096} * 2048;

// Only the copy in the system folder: a windowscodecs.dll planted beside the program must never load.
HMODULE LoadFromSystemFolder() {
  HMODULE module = ::LoadLibraryExW(L"windowscodecs.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module != nullptr || ::GetLastError() != ERROR_INVALID_PARAMETER) return module;
  // Systems without the search flags refuse it: the full path keeps the search out all the same.
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\windowscodecs.dll";
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Whether a file's first bytes are a PNG's: the skin is PNG alone, and no other of the system's codecs is
// ever handed a file of the package.
bool IsPng(const BYTE* head, ULONG length) {
  static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return length >= sizeof kSignature && std::memcmp(head, kSignature, sizeof kSignature) == 0;
}

std::mutex g_instanceGuard;
// Not a static object: nothing lets the decoder go while the process ends.
ImageDecoder* g_instance = nullptr;

}  // namespace

ImageDecoder& ImageDecoder::Instance() {
  const std::lock_guard<std::mutex> lock(g_instanceGuard);
  if (g_instance == nullptr) g_instance = new ImageDecoder;
  return *g_instance;
}

void ImageDecoder::Release() {
  const std::lock_guard<std::mutex> lock(g_instanceGuard);
  delete g_instance;
  g_instance = nullptr;
}

ImageDecoder::ImageDecoder() : m_library(LoadFromSystemFolder()) {
  if (!m_library) {
    rook::Trace("windowscodecs.dll cannot be loaded from the system folder (%lu)", ::GetLastError());
    return;
  }
  m_getClassObject = reinterpret_cast<GetClassObjectFn>(
      reinterpret_cast<void*>(::GetProcAddress(m_library.Get(), "DllGetClassObject")));
  if (m_getClassObject == nullptr) {
    rook::Trace("windowscodecs.dll has no class objects to give");
    return;
  }
  const HRESULT hr = Create(CLSID_WICImagingFactory, IID_IWICImagingFactory, m_factory.Receive());
  if (FAILED(hr)) rook::Trace("The imaging factory cannot be made (0x%08lx)", static_cast<unsigned long>(hr));
}

HRESULT ImageDecoder::Create(REFCLSID clsid, REFIID iid, void** object) const {
  *object = nullptr;
  rook::ComPtr<IClassFactory> classFactory;
  HRESULT hr = m_getClassObject(clsid, IID_IClassFactory, classFactory.Receive());
  if (SUCCEEDED(hr)) hr = classFactory->CreateInstance(nullptr, iid, object);
  return hr;
}

HBITMAP ImageDecoder::Decode(const wchar_t* fileName) const {
  if (!Running()) return nullptr;
  // The codecs expect COM on the calling thread (the window thread has it already).
  const rook::ComApartment apartment;
  if (!apartment.Ready()) return nullptr;

  rook::ComPtr<IWICStream> stream;
  if (FAILED(m_factory->CreateStream(reinterpret_cast<IWICStream**>(stream.Receive()))) ||
      FAILED(stream->InitializeFromFilename(fileName, GENERIC_READ))) {
    return nullptr;
  }
  BYTE head[8] = {};
  ULONG read = 0;
  if (FAILED(stream->Read(head, sizeof head, &read))) return nullptr;
  const LARGE_INTEGER start{};
  if (!IsPng(head, read) || FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return nullptr;

  rook::ComPtr<IWICBitmapDecoder> decoder;
  rook::ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(Create(CLSID_WICPngDecoder, IID_IWICBitmapDecoder, decoder.Receive())) ||
      FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)) ||
      FAILED(decoder->GetFrame(0, reinterpret_cast<IWICBitmapFrameDecode**>(frame.Receive())))) {
    return nullptr;
  }
  // The size the header claims, before anything is converted or allocated for it.
  UINT width = 0;
  UINT height = 0;
  if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 || width > kLargestSide ||
      height > kLargestSide || UINT64{width} * height > kLargestPixels) {
    return nullptr;
  }
  rook::ComPtr<IWICFormatConverter> converter;
  if (FAILED(m_factory->CreateFormatConverter(reinterpret_cast<IWICFormatConverter**>(converter.Receive()))) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return nullptr;
  }

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  // Bottom-up: a DIB section does not tell which way its rows run (its header's height reads positive
  // either way), and a bitmap that adopts a handle takes the usual order.
  info.bmiHeader.biHeight = static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  rook::ScopedBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return nullptr;
  // The codecs give the rows from the top: each goes to its place from the bottom of the section.
  const UINT stride = width * 4;
  for (UINT y = 0; y < height; ++y) {
    const WICRect row{0, static_cast<INT>(y), static_cast<INT>(width), 1};
    BYTE* target = static_cast<BYTE*>(bits) + static_cast<size_t>(height - 1 - y) * stride;
    if (FAILED(converter->CopyPixels(&row, stride, stride, target))) return nullptr;
  }
  return bitmap.Take();
}

}  // namespace gs
