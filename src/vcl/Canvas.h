#pragma once
// A drawing surface: a device context with a font, a brush and a copy mode. A bitmap's canvas makes its
// own memory context; any other canvas draws on a context its owner hands it (a window's paint DC).

#include <windows.h>

#include <optional>
#include <string>

#include "system/UniqueHandle.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/Types.h"

namespace vcl {

class TBitmap;

// Raster operation of CopyRect, Draw and StretchDraw.
using TCopyMode = DWORD;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmWhiteness = WHITENESS;

class TCanvas : public TPersistent {
public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context with Font and Brush selected, the text colour set to the font's and the
  // background colour and mode set from the brush (opaque unless bsClear). A canvas without a context
  // makes one if it can (a bitmap's canvas does); otherwise the result is null. A change of Font or Brush
  // deselects it; the next call selects the new one, so fetch the handle again after such a change.
  HDC Handle();
  bool HandleAllocated() const { return m_dc != nullptr; }
  // Draw on a context the caller keeps owning, or on none. The objects this canvas selected into the old
  // context are put back first.
  void SetHandle(HDC dc);

  TFont& Font() { return m_font; }
  TBrush& Brush() { return m_brush; }
  TCopyMode CopyMode() const { return m_copyMode; }
  void SetCopyMode(TCopyMode mode) { m_copyMode = mode; }

  // StretchBlt of sourceRect of the source canvas onto dest with CopyMode.
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
  // Copies the bitmap at its own size with CopyMode (an opaque copy: alpha bytes are copied as they are,
  // not blended).
  void Draw(int x, int y, TBitmap* bitmap);
  // The bitmap stretched onto rect with CopyMode.
  void StretchDraw(const TRect& rect, TBitmap* bitmap);
  // Fills rect with the brush; a bsClear brush fills nothing.
  void FillRect(const TRect& rect);
  void TextOut(int x, int y, const std::wstring& text);
  int TextWidth(const std::wstring& text);
  int TextHeight(const std::wstring& text);

  // Fired after each drawing operation of the canvas (not after drawing done on Handle directly).
  TNotifyEvent OnChange;

protected:
  // Called by Handle when the canvas has no context; a derived canvas makes one and calls SetHandle.
  virtual void CreateHandle() {}
  void Changed();

private:
  void SelectObjects();
  void DeselectObjects();

  HDC m_dc = nullptr;
  TFont m_font;
  TBrush m_brush;
  TCopyMode m_copyMode = cmSrcCopy;
  std::optional<rook::SelectObjectScope> m_fontSelection;
  std::optional<rook::SelectObjectScope> m_brushSelection;
};

}  // namespace vcl
