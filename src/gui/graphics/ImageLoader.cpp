#include "gui/graphics/ImageLoader.h"

#include <windows.h>

#include <cwchar>
#include <map>
#include <thread>
#include <utility>

#include "gui/graphics/GdiPlus.h"

namespace gs {

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr size_t kLoadPngMessageLength = 255;  // the message fits a buffer of 256 characters

ImageMessageHandler& MessageHandler() {
  static ImageMessageHandler handler;
  return handler;
}

// The file as a premultiplied 32-bit bitmap handle, or null when it cannot be decoded.
HBITMAP DecodePng(const std::wstring& fileName) {
  const GdiPlus& decoder = GdiPlus::Instance();
  void* image = nullptr;
  HBITMAP handle = nullptr;
  // Neither status matters: an image that did not load leaves the handle empty.
  (void)decoder.CreateBitmapFromFile(fileName.c_str(), &image);
  if (image != nullptr) {
    (void)decoder.CreateHBITMAPFromBitmap(image, &handle, kOpaqueBlack);
    (void)decoder.DisposeImage(image);
  }
  return handle;
}

struct NoCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const { return _wcsicmp(a.c_str(), b.c_str()) < 0; }
};

// What PreloadPngs decoded. Only its thread touches the map until that thread is joined.
class Preloaded {
public:
  ~Preloaded() { Drop(); }

  void Start(std::vector<std::wstring> fileNames) {
    Drop();
    m_worker = std::thread([this, fileNames = std::move(fileNames)] {
      for (const std::wstring& file : fileNames) {
        if (HBITMAP handle = DecodePng(file)) m_decoded.emplace(file, handle);
      }
    });
  }

  // The file's decoded image, now owned by the caller, or null.
  HBITMAP Take(const std::wstring& fileName) {
    Join();
    const auto found = m_decoded.find(fileName);
    if (found == m_decoded.end()) return nullptr;
    const HBITMAP handle = found->second;
    m_decoded.erase(found);
    return handle;
  }

  void Drop() {
    Join();
    for (const auto& entry : m_decoded) ::DeleteObject(entry.second);
    m_decoded.clear();
  }

private:
  void Join() {
    if (m_worker.joinable()) m_worker.join();
  }

  std::thread m_worker;
  std::map<std::wstring, HBITMAP, NoCaseLess> m_decoded;
};

Preloaded& Ahead() {
  static Preloaded preloaded;
  return preloaded;
}

}  // namespace

void PreloadPngs(std::vector<std::wstring> fileNames) { Ahead().Start(std::move(fileNames)); }

void DropPreloadedPngs() { Ahead().Drop(); }

void ReleaseImageDecoder() {
  Ahead().Drop();
  GdiPlus::Release();
}

bool StartImageDecoder() { return GdiPlus::Instance().Running(); }

void ShowImageMessage(const std::wstring& text, const std::wstring& caption) {
  if (MessageHandler()) {
    MessageHandler()(text, caption);
    return;
  }
  ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

ImageMessageHandler SetImageMessageHandler(ImageMessageHandler handler) {
  return std::exchange(MessageHandler(), std::move(handler));
}

void LoadImageFile(const std::wstring& fileName, vcl::TBitmap* target) {
  const GdiPlus& decoder = GdiPlus::Instance();
  void* image = nullptr;
  const int status = decoder.CreateBitmapFromFile(fileName.c_str(), &image);
  if (status != GdiPlus::kOk) {
    ShowImageMessage(L"Can not load image " + fileName, L"LoadImage");
  } else {
    target->SetWidth(0);
    target->SetHeight(0);
    HBITMAP handle = nullptr;
    (void)decoder.CreateHBITMAPFromBitmap(image, &handle, kOpaqueBlack);
    target->SetHandle(handle);
    target->SetPixelFormat(vcl::pf32bit);
  }
  if (image != nullptr) (void)decoder.DisposeImage(image);
}

void LoadPng(const std::wstring& fileName, vcl::TBitmap* target) {
  HBITMAP handle = Ahead().Take(fileName);
  if (handle == nullptr) handle = DecodePng(fileName);
  target->SetHandle(handle);
  target->SetPixelFormat(vcl::pf32bit);
  if (target->Width() == 0 || target->Height() == 0) {
    ShowImageMessage((L"Can not load " + fileName).substr(0, kLoadPngMessageLength), L"LoadPng");
  }
}

}  // namespace gs
