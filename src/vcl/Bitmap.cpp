#include "vcl/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "system/Assert.h"

namespace vcl {

// The canvas of a bitmap: a memory context of its own with the bitmap selected into it. The context
// outlives changes of the bitmap's handle (the new handle is selected in place of the old), so its
// viewport origin and clip region stay as the drawing code set them.
class TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap* bitmap) : m_bitmap(bitmap) {}
  ~TBitmapCanvas() override {
    SetHandle(nullptr);
    m_bitmapSelection.reset();
  }

  void SelectBitmap(HBITMAP bitmap) {
    if (!m_dc) return;
    m_bitmapSelection.reset();
    if (bitmap != nullptr) m_bitmapSelection.emplace(m_dc.Get(), bitmap);
  }

protected:
  void CreateHandle() override {
    m_dc.Reset(::CreateCompatibleDC(nullptr));
    if (!m_dc) return;
    m_bitmap->Unshare();  // what is drawn here from now on reaches this bitmap alone
    SelectBitmap(m_bitmap->Handle());
    SetHandle(m_dc.Get());
  }

private:
  TBitmap* m_bitmap;
  rook::ScopedDC m_dc;
  // After m_dc: the bitmap is deselected before the context is deleted.
  std::optional<rook::SelectObjectScope> m_bitmapSelection;
};

namespace {

int BytesPerPixelOf(TPixelFormat format) { return format == pf24bit ? 3 : 4; }

struct NewDib {
  rook::ScopedBitmap handle;
  uint8_t* bits = nullptr;
  ptrdiff_t stride = 0;
};

// A top-down DIB section, zero-filled; an empty result when the size is empty or too large.
NewDib CreateDib(int width, int height, int bitsPerPixel) {
  NewDib dib;
  if (width <= 0 || height <= 0) return dib;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dib.handle.Reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib.handle || bits == nullptr) {
    dib.handle.Reset();
    return dib;
  }
  dib.bits = static_cast<uint8_t*>(bits);
  dib.stride = static_cast<ptrdiff_t>((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32 * 4);
  return dib;
}

// Copies the overlapping top-left part of two pixel arrays, converting between 3 and 4 bytes a pixel
// (a fourth byte made from 3 bytes is 0).
void CopyPixels(const uint8_t* from, ptrdiff_t fromStride, int fromBytes, uint8_t* to, ptrdiff_t toStride, int toBytes,
                int width, int height) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = from + y * fromStride;
    uint8_t* d = to + y * toStride;
    if (fromBytes == toBytes) {
      // CreateDib hands out a handle only together with its pixels; the analyzer loses that through the move.
      // NOLINTNEXTLINE(clang-analyzer-unix.cstring.NullArg)
      std::memcpy(d, s, static_cast<size_t>(width) * static_cast<size_t>(toBytes));
      continue;
    }
    for (int x = 0; x < width; ++x, s += fromBytes, d += toBytes) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      if (toBytes == 4) d[3] = 0;
    }
  }
}

}  // namespace

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == m_width && height == m_height) return;
  NewImage(width, height, m_pixelFormat);
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == m_pixelFormat) return;
  if (Empty())
    m_pixelFormat = format;
  else
    NewImage(m_width, m_height, format);
  Changed();
}

uint8_t* TBitmap::ScanLine(int row) {
  ORVO_ASSERT(row >= 0 && row < m_height);
  Unshare();
  ::GdiFlush();
  return m_row0 + row * m_stride;
}

void TBitmap::NewImage(int width, int height, TPixelFormat format) {
  NewDib dib = CreateDib(width, height, BytesPerPixelOf(format) * 8);
  // A size with a zero side is kept as it is (an empty bitmap 3 wide stays 3 wide); a size the system
  // cannot make leaves the bitmap empty.
  if (!dib.handle && width > 0 && height > 0) width = height = 0;
  if (dib.handle && !Empty()) {
    ::GdiFlush();
    CopyPixels(m_row0, m_stride, BytesPerPixel(), dib.bits, dib.stride, BytesPerPixelOf(format),
               std::min(width, m_width), std::min(height, m_height));
  }
  m_pixelFormat = format;
  Adopt(std::move(dib.handle), dib.bits, dib.stride, width, height);
}

void TBitmap::Adopt(rook::ScopedBitmap handle, uint8_t* row0, ptrdiff_t stride, int width, int height) {
  // The canvas lets go of the old bitmap first: a bitmap selected into a context cannot be deleted.
  if (m_canvas) m_canvas->SelectBitmap(handle.Get());
  m_image = handle ? std::make_shared<rook::ScopedBitmap>(std::move(handle)) : nullptr;
  m_row0 = row0;
  m_stride = stride;
  m_width = width;
  m_height = height;
}

void TBitmap::SetHandle(HBITMAP bitmap) {
  if (bitmap != nullptr && bitmap == Handle()) return;
  rook::ScopedBitmap owned(bitmap);
  DIBSECTION section{};
  BITMAP plain{};
  if (owned && ::GetObjectW(bitmap, sizeof(section), &section) == sizeof(section) && section.dsBm.bmBits != nullptr &&
      section.dsBmih.biCompression == BI_RGB && (section.dsBm.bmBitsPixel == 24 || section.dsBm.bmBitsPixel == 32) &&
      section.dsBm.bmWidth > 0 && section.dsBm.bmHeight > 0) {
    const int width = section.dsBm.bmWidth;
    const int height = section.dsBm.bmHeight;
    const ptrdiff_t widthBytes = section.dsBm.bmWidthBytes;
    auto* bits = static_cast<uint8_t*>(section.dsBm.bmBits);
    const bool topDown = section.dsBmih.biHeight < 0;
    m_pixelFormat = section.dsBm.bmBitsPixel == 24 ? pf24bit : pf32bit;
    Adopt(std::move(owned), topDown ? bits : bits + (height - 1) * widthBytes, topDown ? widthBytes : -widthBytes,
          width, height);
  } else if (owned && ::GetObjectW(bitmap, sizeof(plain), &plain) != 0 && plain.bmWidth > 0 && plain.bmHeight > 0) {
    // Some other kind of bitmap: read its pixels into a DIB section of our own; `owned` deletes it.
    NewDib dib = CreateDib(plain.bmWidth, plain.bmHeight, 32);
    rook::ScopedDC dc(::CreateCompatibleDC(nullptr));
    if (dib.handle && dc) {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(info.bmiHeader);
      info.bmiHeader.biWidth = plain.bmWidth;
      info.bmiHeader.biHeight = -plain.bmHeight;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      ::GetDIBits(dc.Get(), bitmap, 0, static_cast<UINT>(plain.bmHeight), dib.bits, &info, DIB_RGB_COLORS);
      m_pixelFormat = pfDevice;
      Adopt(std::move(dib.handle), dib.bits, dib.stride, plain.bmWidth, plain.bmHeight);
    } else {
      Adopt(rook::ScopedBitmap(), nullptr, 0, 0, 0);
    }
  } else {
    Adopt(rook::ScopedBitmap(), nullptr, 0, 0, 0);
  }
  Changed();
}

HBITMAP TBitmap::ReleaseHandle() {
  Unshare();  // the caller deletes it
  if (m_canvas) m_canvas->SelectBitmap(nullptr);
  HBITMAP handle = m_image ? m_image->Take() : nullptr;
  m_image.reset();
  Adopt(rook::ScopedBitmap(), nullptr, 0, 0, 0);
  Changed();
  return handle;
}

TCanvas* TBitmap::Canvas() {
  if (!m_canvas) {
    m_canvas = std::make_unique<TBitmapCanvas>(this);
    m_canvas->OnChange = [this](TObject*) { Changed(); };
  }
  return m_canvas.get();
}

void TBitmap::Assign(TPersistent* source) {
  if (source == nullptr) {
    Adopt(rook::ScopedBitmap(), nullptr, 0, 0, 0);
    Changed();
    return;
  }
  auto* from = dynamic_cast<TBitmap*>(source);
  if (from == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  if (from == this) return;
  // Shared unless a canvas's context holds either bitmap's pixels, where drawing would reach both unseen.
  if (from->m_image && !from->CanvasHoldsPixels() && !CanvasHoldsPixels()) {
    if (m_canvas) m_canvas->SelectBitmap(nullptr);
    m_image = from->m_image;
    m_row0 = from->m_row0;
    m_stride = from->m_stride;
    m_width = from->m_width;
    m_height = from->m_height;
    m_pixelFormat = from->m_pixelFormat;
    Changed();
    return;
  }
  NewDib dib = CreateDib(from->m_width, from->m_height, from->BytesPerPixel() * 8);
  if (dib.handle) {
    ::GdiFlush();
    CopyPixels(from->m_row0, from->m_stride, from->BytesPerPixel(), dib.bits, dib.stride, from->BytesPerPixel(),
               from->m_width, from->m_height);
  }
  m_pixelFormat = from->m_pixelFormat;
  const bool kept = dib.handle || from->Empty();
  const int width = kept ? from->m_width : 0;
  const int height = kept ? from->m_height : 0;
  Adopt(std::move(dib.handle), dib.bits, dib.stride, width, height);
  Changed();
}

void TBitmap::Changed() {
  if (OnChange) OnChange(this);
}

bool TBitmap::CanvasHoldsPixels() const { return m_canvas && m_canvas->HandleAllocated(); }

void TBitmap::Unshare() {
  if (!SharesPixels()) return;
  NewDib dib = CreateDib(m_width, m_height, BytesPerPixel() * 8);
  // Without memory for a copy the pixels stay shared rather than lost; writing them is then a fault.
  ORVO_ASSERT(dib.handle);
  ::GdiFlush();
  CopyPixels(m_row0, m_stride, BytesPerPixel(), dib.bits, dib.stride, BytesPerPixel(), m_width, m_height);
  Adopt(std::move(dib.handle), dib.bits, dib.stride, m_width, m_height);
}

}  // namespace vcl
