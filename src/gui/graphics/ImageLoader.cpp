#include "gui/graphics/ImageLoader.h"

#include <windows.h>

#include <cwchar>
#include <map>
#include <utility>

#include "gui/graphics/ImageDecoder.h"
#include "system/Clock.h"
#include "system/ComApartment.h"
#include "system/UniqueHandle.h"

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

// What PreloadPngs decoded. Only its thread touches the map until that thread has ended.
class Preloaded {
public:
  ~Preloaded() { Drop(); }

  void Start(std::vector<std::wstring> fileNames) {
    Drop();
    m_files = std::move(fileNames);
    m_worker.Reset(::CreateThread(nullptr, 0, &Preloaded::Work, this, 0, nullptr));
    // Without a thread nothing is decoded ahead: LoadPng decodes each file itself.
    if (!m_worker) m_files.clear();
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
  static DWORD WINAPI Work(LPVOID self) {
    auto* preloaded = static_cast<Preloaded*>(self);
    try {
      const rook::ComApartment apartment;  // once for the whole batch
      for (const std::wstring& file : preloaded->m_files) {
        if (HBITMAP handle = Decode(file)) preloaded->m_decoded.emplace(file, handle);
      }
    } catch (...) {
      // Out of memory: what is missing is decoded by LoadPng.
    }
    return 0;
  }

  // The window thread waits here while its hidden window exists: what others send to it is answered.
  void Join() {
    if (!m_worker) return;
    (void)rook::WaitAnswering(m_worker.Get(), INFINITE);
    m_worker.Reset();
    m_files.clear();
  }

  rook::ScopedHandle m_worker;
  std::vector<std::wstring> m_files;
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
