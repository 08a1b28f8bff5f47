#pragma once
// The skinned push button's control side: its caption, the look-and-feel settings it passes to its
// widget, and where each frame's background comes from (the parent button's frame, InputBkgnd, or a
// background image).

#include <string>

#include "gui/widget/GsCustomControl.h"
#include "gui/widget/WdgCustomControl.h"

namespace gs {

class GsCustomButton : public GsCustomControl {
public:
  explicit GsCustomButton(vcl::TComponent* owner);
  ~GsCustomButton() override;

  // The button's caption. It is also the window's text, so that screen readers and UI automation find
  // the button by name; a button without a caption (an icon) is named by its hint instead. Stored without
  // repainting: the new text shows at the next paint.
  const std::wstring& Caption() const { return m_caption; }
  // A push button named as its window is: by its caption, or by its hint when it has none.
  long AccessibleRole() const override;
  virtual void SetCaption(const std::wstring& caption);

  // Sets the widget's opacity (which repaints) and the same on every visible skinned child control and
  // image child.
  uint8_t AlphaValue() { return Widget()->AlphaValue(); }
  void SetAlphaValue(uint8_t value);
  // Views of the widget's settings; the writers store without repainting.
  bool WordWrap() { return TextWidget()->WordWrap(); }
  void SetWordWrap(bool wordWrap) { TextWidget()->SetWordWrap(wordWrap); }
  vcl::TAlignment Alignment() { return TextWidget()->Alignment(); }
  void SetAlignment(vcl::TAlignment alignment) { TextWidget()->SetAlignment(alignment); }
  vcl::TTextLayout Layout() { return TextWidget()->Layout(); }
  void SetLayout(vcl::TTextLayout layout) { TextWidget()->SetLayout(layout); }
  GsTextMargins* TextMargins() { return TextWidget()->TextMargins(); }
  void SetTextMargins(GsTextMargins* margins) { TextWidget()->SetTextMargins(margins); }
  bool TransparentHit() { return Widget()->TransparentHit(); }
  void SetTransparentHit(bool transparent) { Widget()->SetTransparentHit(transparent); }
  uint8_t HitAlphaLimit() { return Widget()->HitAlphaLimit(); }
  void SetHitAlphaLimit(uint8_t limit) { Widget()->SetHitAlphaLimit(limit); }
  // Take the background from the parent button's frame (the parent must be a GsCustomButton).
  bool ParentBackground() const { return m_bParentBackground; }
  void SetParentBackground(bool parentBackground) { m_bParentBackground = parentBackground; }

  // Composition of the children alone into bitmap, with the canvas origin moved back by offset and the
  // drawing clipped to the bitmap; every child is drawn with its children.
  virtual void ComposeChildren(vcl::TBitmap* bitmap, const vcl::TPoint& offset, bool force);
  // Invisible controls are skipped unless force; the drawing is clipped to the control's rectangle.
  void ComposeInto(vcl::TBitmap* bitmap, bool withChildren, bool force) override;
  void RenderControl(vcl::TBitmap* bitmap, bool present) override;

protected:
  // The widget's size, when it differs from the control's.
  bool CanAutoSize(int& width, int& height) override;
  // A caption set through the framework's text reaches the button's caption too.
  void CaptionChanged() override;
  void HintChanged() override;
  WdgCustomControl* TextWidget();

private:
  void ComposeChild(vcl::TControl* child, vcl::TBitmap* bitmap, bool withChildren, bool force);
  // The window's text: the caption, or the hint when there is no caption.
  void UpdateName();

  std::wstring m_caption;
  bool m_bParentBackground = false;
};

}  // namespace gs
