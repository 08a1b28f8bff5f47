/*
 * Turns image files into 32-bit bitmaps, decoded on the spot or ahead of time on a worker thread.
 * PreloadPngs fills one process-wide store; LoadPng looks there first and decodes on a miss, while
 * LoadImageFile goes straight to the decoder. The store has no lock and relies on joining the
 * worker before the map is used, so preloading, loading and dropping belong on one thread.
 */
#include "gui/graphics/ImageLoader.h"

#include <windows.h>

#include <cwchar>
#include <map>
#include <thread>
#include <utility>

#include "gui/graphics/ImageDecoder.h"
#include "system/ComApartment.h"

namespace gs {

namespace {

constexpr size_t kLoadPngMessageLength = 255;  // the message fits a buffer of 256 characters

ImageMessageHandler& MessageHandler() {
  static ImageMessageHandler handler;
  return handler;
}

// The file as a premultiplied 32-bit bitmap handle, or null when it cannot be decoded.
HBITMAP Decode(const std::wstring& fileName) { return ImageDecoder::Instance().Decode(fileName.c_str()); }

// Names that differ only in case are one key; a slash in place of a backslash makes another.
struct NoCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const { return _wcsicmp(a.c_str(), b.c_str()) < 0; }
};

// What PreloadPngs decoded. Only its thread touches the map until that thread is joined.
class Preloaded {
public:
  ~Preloaded() { Drop(); }

  void Start(std::vector<std::wstring> fileNames) {
    // Assigning to a std::thread that is still joinable would terminate the process, so the
    // previous batch is joined and freed first.
    Drop();
    m_worker = std::thread([this, fileNames = std::move(fileNames)] {
      const rook::ComApartment apartment;  // once for the whole batch
      for (const std::wstring& file : fileNames) {
        if (HBITMAP handle = Decode(file)) m_decoded.emplace(file, handle);
      }
    });
  }

  // The file's decoded image, now owned by the caller, or null.
  HBITMAP Take(const std::wstring& fileName) {
    // This waits for the whole batch, not just for the file asked for.
    Join();
    const auto found = m_decoded.find(fileName);
    if (found == m_decoded.end()) return nullptr;
    const HBITMAP handle = found->second;
    // Once erased, the handle is out of Drop's reach, and a second Take of the same name returns
    // null.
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
  // The worker decodes through the shared decoder instance, so it must be joined before Release
  // deletes that instance.
  Ahead().Drop();
  ImageDecoder::Release();
}

bool StartImageDecoder() { return ImageDecoder::Instance().Running(); }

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
  // Decoding comes before any change to target, so a failure leaves its picture intact.
  const HBITMAP handle = Decode(fileName);
  if (handle == nullptr) {
    ShowImageMessage(L"Can not load image " + fileName, L"LoadImage");
    return;
  }
  target->SetWidth(0);
  target->SetHeight(0);
  target->SetHandle(handle);
  target->SetPixelFormat(vcl::pf32bit);
}

void LoadPng(const std::wstring& fileName, vcl::TBitmap* target) {
  HBITMAP handle = Ahead().Take(fileName);
  if (handle == nullptr) handle = Decode(fileName);
  // A null handle is assigned too, and the size check below then reports the failure.
  target->SetHandle(handle);
  target->SetPixelFormat(vcl::pf32bit);
  if (target->Width() == 0 || target->Height() == 0) {
    // The prefix takes 13 characters, which leaves 242 for the file name.
    ShowImageMessage((L"Can not load " + fileName).substr(0, kLoadPngMessageLength), L"LoadPng");
  }
}

}  // namespace gs
