#pragma once
// Plain standard controls: push button and static text label.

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
  // The label takes the size of its text; with WordWrap only the height follows (the width is kept),
  // and with EndEllipsis only the height follows too, so a text wider than the label ends in "...".
  bool AutoSize() const { return m_bAutoSize; }
  void SetAutoSize(bool autoSize);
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

private:
  DWORD TextStyle() const;
  void UpdateStyle();
  void AdjustSize();

  bool m_bTransparent = false;
  bool m_bAutoSize = true;
  bool m_bWordWrap = false;
  bool m_bEndEllipsis = false;
  bool m_bAdjusting = false;
};

}  // namespace vcl
