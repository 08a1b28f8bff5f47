#pragma once
// Standard controls: push button, static text label, edit box, and the windowless label of the skinned
// controls.

#include "vcl/Controls.h"

namespace vcl {

// Push button; OnClick fires when it is clicked (mouse, keyboard or BM_CLICK).
class TButton : public TWinControl {
public:
  explicit TButton(TComponent* owner);
  void WndProc(TMessage& msg) override;

protected:
  void CreateParams(TCreateParams& params) override;
};

class TLabel : public TWinControl {
public:
  explicit TLabel(TComponent* owner);

  bool Transparent() const { return m_bTransparent; }
  void SetTransparent(bool transparent);
  // With AutoSize the label takes the size of its text; with WordWrap only the height follows (the width
  // is kept), and with EndEllipsis only the height follows too, so a text wider than the label ends in
  // "...".
  bool WordWrap() const { return m_bWordWrap; }
  void SetWordWrap(bool wordWrap);
  bool EndEllipsis() const { return m_bEndEllipsis; }
  void SetEndEllipsis(bool endEllipsis);

  void FontChanged() override;
  void WndProc(TMessage& msg) override;

protected:
  void CreateParams(TCreateParams& params) override;
  void BoundsChanged() override;
  void CaptionChanged() override;
  void AdjustSize() override;

private:
  DWORD TextStyle() const;
  void UpdateStyle();

  bool m_bTransparent = false;
  bool m_bWordWrap = false;
  bool m_bEndEllipsis = false;
  bool m_bAdjusting = false;
};

// Single-line edit box; its text is Caption.
class TEdit : public TWinControl {
public:
  explicit TEdit(TComponent* owner);

protected:
  void CreateParams(TCreateParams& params) override;
};

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

// A windowless label: its parent paints it (the background in Color unless Transparent, then the text
// placed by Alignment and Layout). With AutoSize it takes the size of its text (AdjustBounds), whatever
// size it is given; with WordWrap as well the text wraps at the width it is given and the label takes
// the wrapped text's size.
class TCustomLabel : public TGraphicControl {
public:
  explicit TCustomLabel(TComponent* owner);

  TAlignment Alignment() const { return m_alignment; }
  void SetAlignment(TAlignment alignment);
  TTextLayout Layout() const { return m_layout; }
  void SetLayout(TTextLayout layout);
  bool WordWrap() const { return m_bWordWrap; }
  void SetWordWrap(bool wordWrap);
  bool Transparent() const { return m_bTransparent; }
  void SetTransparent(bool transparent);
  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  // "&" marks the next character as the accelerator (underlined); off, the text is drawn as it is.
  bool ShowAccelChar() const { return m_bShowAccelChar; }
  void SetShowAccelChar(bool show);
  // Where a text too long for the label is cut and "..." put in.
  TEllipsisPosition EllipsisPosition() const { return m_ellipsisPosition; }
  void SetEllipsisPosition(TEllipsisPosition position);

  void FontChanged() override;

  // Static text, named by the text it shows.
  long AccessibleRole() const override;
  std::wstring AccessibleName() override { return GetLabelText(); }

protected:
  virtual std::wstring GetLabelText() { return Caption(); }
  // Draws the text into rect on Canvas, or with DT_CALCRECT in flags measures it into rect.
  virtual void DoDrawText(TRect& rect, UINT flags);
  // With AutoSize: measures the text on a screen context and takes its size (a right-aligned label keeps
  // its right edge).
  virtual void AdjustBounds();
  void AdjustSize() override { AdjustBounds(); }
  void Paint() override;
  void CaptionChanged() override;
  // With AutoSize, a size given from outside is measured again (a wrapped text re-flows at the new
  // width).
  void BoundsChanged() override;

  static UINT AlignmentFlag(TAlignment alignment);
  static UINT EllipsisFlag(TEllipsisPosition position);

private:
  TAlignment m_alignment = taLeftJustify;
  TTextLayout m_layout = tlTop;
  TEllipsisPosition m_ellipsisPosition = epNone;
  TColor m_color = clBtnFace;
  bool m_bWordWrap = false;
  bool m_bTransparent = false;
  bool m_bShowAccelChar = true;
  bool m_bAdjusting = false;
};

}  // namespace vcl
