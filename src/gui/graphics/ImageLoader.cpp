#include "gui/graphics/ImageLoader.h"

#include <windows.h>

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

void ShowImageMessage(const std::wstring& text, const std::wstring& caption) {
  if (MessageHandler()) {
    MessageHandler()(text, caption);
    return;
  }
  ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

}  // namespace

bool StartImageDecoder() { return GdiPlus::Instance().Running(); }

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
  const GdiPlus& decoder = GdiPlus::Instance();
  void* image = nullptr;
  HBITMAP handle = nullptr;
  // Neither status matters: an image that did not load leaves the handle empty, and that is reported.
  (void)decoder.CreateBitmapFromFile(fileName.c_str(), &image);
  if (image != nullptr) {
    (void)decoder.CreateHBITMAPFromBitmap(image, &handle, kOpaqueBlack);
    (void)decoder.DisposeImage(image);
  }
  target->SetHandle(handle);
  target->SetPixelFormat(vcl::pf32bit);
  if (target->Width() == 0 || target->Height() == 0) {
    ShowImageMessage((L"Can not load " + fileName).substr(0, kLoadPngMessageLength), L"LoadPng");
  }
}

}  // namespace gs
