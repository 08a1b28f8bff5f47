#pragma once
// A bitmap held as a DIB section: 24 or 32 bits per pixel, rows reachable through ScanLine, drawn on
// through its Canvas. Assign shares the source's pixels until either bitmap is written (through ScanLine,
// its canvas or a change of size or format), which then takes a copy of its own first: the buttons of a
// skin hold the same few images many times over.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "system/UniqueHandle.h"
#include "vcl/Canvas.h"
#include "vcl/Classes.h"

namespace vcl {

// pfDevice: what a new bitmap has until told otherwise; stored like pf32bit (4 bytes a pixel) but its
// fourth byte means nothing. pf24bit: blue, green, red. pf32bit: blue, green, red, alpha.
enum TPixelFormat { pfDevice, pf24bit, pf32bit };

class TBitmapCanvas;

class TBitmap : public TPersistent {
public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // A new size keeps the pixels of the old one that still fit; new pixels are 0 (transparent black).
  // Negative values count as 0.
  void SetWidth(int width) { SetSize(width, m_height); }
  void SetHeight(int height) { SetSize(m_width, height); }
  void SetSize(int width, int height);
  bool Empty() const { return m_width == 0 || m_height == 0; }

  TPixelFormat PixelFormat() const { return m_pixelFormat; }
  // Converts the pixels: to pf24bit drops the alpha byte, from pf24bit gives alpha 0.
  void SetPixelFormat(TPixelFormat format);
  // 3 for pf24bit, otherwise 4.
  int BytesPerPixel() const { return m_pixelFormat == pf24bit ? 3 : 4; }

  // Row `row` (0 = top) of the pixels, after pending GDI drawing has been flushed; pixels shared with
  // another bitmap are copied first. A row outside the bitmap is a programming error.
  uint8_t* ScanLine(int row);
  // Bytes from one row to the next in memory (negative when the rows are stored bottom-up).
  ptrdiff_t ScanLineStride() const { return m_stride; }

  // The DIB section, for reading (bitmaps assigned from this one may share it); null while the bitmap is
  // empty.
  HBITMAP Handle() const { return m_image ? m_image->Get() : nullptr; }
  // Takes ownership of a bitmap handle (null empties the bitmap). A 24 or 32-bit DIB section is kept
  // as it is; any other bitmap is converted to a 32-bit one (pfDevice) and deleted.
  void SetHandle(HBITMAP bitmap);
  // Gives the handle to the caller, who must delete it; the bitmap becomes empty.
  [[nodiscard]] HBITMAP ReleaseHandle();

  // The bitmap's canvas; its memory context is made on first use of its Handle.
  TCanvas* Canvas();

  // Another bitmap's pixels, size and format, shared until either is written; null empties this one.
  void Assign(TPersistent* source) override;
  // True while another bitmap shares this one's pixels.
  bool SharesPixels() const { return m_image && m_image.use_count() > 1; }

  // Fired on every change of size, format or handle and after drawing through the Canvas.
  TNotifyEvent OnChange;

private:
  friend class TBitmapCanvas;

  void Changed();
  // Makes the pixels this bitmap's own before they are written.
  void Unshare();
  // True while the canvas's memory context holds the bitmap: drawing reaches the pixels unseen.
  bool CanvasHoldsPixels() const;
  // Replaces the pixels by a new DIB section of the given size and format holding as much of the old
  // picture as fits.
  void NewImage(int width, int height, TPixelFormat format);
  void Adopt(rook::ScopedBitmap handle, uint8_t* row0, ptrdiff_t stride, int width, int height);

  std::shared_ptr<rook::ScopedBitmap> m_image;  // shared by the bitmaps assigned from one another
  uint8_t* m_row0 = nullptr;
  ptrdiff_t m_stride = 0;
  int m_width = 0;
  int m_height = 0;
  TPixelFormat m_pixelFormat = pfDevice;
  // After m_image: the canvas lets go of the bitmap before the bitmap is deleted.
  std::unique_ptr<TBitmapCanvas> m_canvas;
};

}  // namespace vcl
