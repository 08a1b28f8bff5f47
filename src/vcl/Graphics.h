#pragma once
// Colours and the graphic tools of a canvas: fonts and brushes. A tool makes its GDI object on first use
// and owns it; a change of the tool's settings fires OnChange and replaces the object.

#include <windows.h>

#include <cstdint>
#include <string>

#include "system/UniqueHandle.h"
#include "vcl/Classes.h"

namespace vcl {

// An RGB value (0x00BBGGRR), or a system colour: the high byte 0xFF and the COLOR_* index below it.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;

// The RGB value a colour stands for now (system colours are looked up).
COLORREF ColorToRGB(TColor color);

class TFont : public TPersistent {
public:
  TFont();
  ~TFont() override;

  const std::wstring& Name() const { return m_name; }
  void SetName(const std::wstring& name);
  // Character height in pixels as CreateFont takes it: negative for the em height, positive for the cell.
  int Height() const { return m_height; }
  void SetHeight(int height);
  TColor Color() const { return m_color; }
  void SetColor(TColor color);

  // The GDI font for Name and Height, made on first use. It stays valid until Name or Height changes;
  // the old object is deleted only after OnChange has run, so holders can deselect it first.
  HFONT Handle();

  // Takes Name, Height and Color of another font, then fires OnChange.
  void Assign(const TFont& source);
  void Assign(TPersistent* source) override;

  TNotifyEvent OnChange;

private:
  void Changed(bool newHandle);

  std::wstring m_name = L"Tahoma";
  int m_height = -11;
  TColor m_color = clBlack;
  rook::ScopedFont m_handle;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush : public TPersistent {
public:
  TBrush();
  ~TBrush() override;

  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  // bsClear: FillRect paints nothing and text is drawn without a background.
  TBrushStyle Style() const { return m_style; }
  void SetStyle(TBrushStyle style);

  // The GDI brush, made on first use; null for bsClear. Replaced, after OnChange, when the brush changes.
  HBRUSH Handle();

  void Assign(TPersistent* source) override;

  TNotifyEvent OnChange;

private:
  void Changed();

  TColor m_color = clWhite;
  TBrushStyle m_style = bsSolid;
  rook::ScopedBrush m_handle;
};

// The GDI font for a face and height for windowed controls; the layer owns it and keeps it until the
// process ends, so every control using the same font shares one handle.
HFONT GetSharedFont(const TFont& font);

}  // namespace vcl
