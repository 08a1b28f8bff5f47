#pragma once
// The skinned push button: a real child window whose text is its caption, drawn from six state images
// (Appearance) with a glowing caption per state (TextEffect). It keeps a copy of its last frame, and a
// click passes its ModalResult to the form it lies on.

#include "gui/widget/GsButtonAppearance.h"
#include "gui/widget/GsButtonOuterGlowTextEffect.h"
#include "gui/widget/GsCustomButton.h"
#include "gui/widget/WdgButton.h"
#include "vcl/Bitmap.h"

namespace gs {

class GsButton : public GsCustomButton {
public:
  explicit GsButton(vcl::TComponent* owner);
  ~GsButton() override;

  // Set on the parent form by every click, also when it is 0 (mrNone).
  int ModalResult() const { return m_modalResult; }
  void SetModalResult(int result) { m_modalResult = result; }
  // The widget's state images; a new Raised image resizes the button to it.
  GsButtonAppearance* Appearance() { return Button()->Appearance(); }
  void SetAppearance(GsButtonAppearance* appearance) { Button()->SetAppearance(appearance); }
  // The widget's caption effects. Raised follows the button's Font.
  GsButtonOuterGlowTextEffect* TextEffect() { return Button()->TextEffect(); }
  void SetTextEffect(GsButtonOuterGlowTextEffect* textEffect) { Button()->SetTextEffect(textEffect); }

  // The plain face in the system's colours (high contrast) instead of the state images, and the symbol it
  // shows without a caption; see WdgButton.
  bool PlainFace() { return Button()->PlainFace(); }
  void SetPlainFace(bool plain) { Button()->SetPlainFace(plain); }
  void SetGlyph(PlainGlyph glyph) { Button()->SetGlyph(glyph); }

  // The last frame rendered, and whether the button has been invalidated since.
  vcl::TBitmap* Cache() { return &m_cache; }
  bool CacheDirty() const { return m_bCacheDirty; }

  // The window, the child controls, and the frame cache.
  void Invalidate() override;
  // The cached frame while it is current, otherwise a new one.
  void PaintToBitmap(vcl::TBitmap* bitmap) override;
  void RenderControl(vcl::TBitmap* bitmap, bool present) override;
  // BM_CLICK clicks an enabled button, as it does a system push button: automation tools and other
  // programs press the button by its window, without the pointer. WM_GETDLGCODE says it is a push button,
  // which its form presses on Enter.
  void WndProc(vcl::TMessage& msg) override;
  // The place, the captions' fonts, offsets and glows in the ratio; the size stays its Raised image's,
  // which the owner loads for the new DPI.
  void ChangeScale(int to, int from) override;

protected:
  // The frame is rendered straight into Cache, cleared to transparent black, instead of into a new bitmap
  // that is then copied there: the same last frame without a copy, a new image and a new drawing context
  // per paint (new memory is costly to touch).
  void Paint() override;
  // The Raised image's size, when it differs from the control's.
  bool CanAutoSize(int& width, int& height) override;
  GsWidget* CreateWidget() override;
  void Click() override;
  // Space presses the focused button as a click of the mouse does: shown pressed while held, clicked
  // when released.
  void KeyDown(WORD& key, vcl::TShiftState shift) override;
  void KeyUp(WORD& key, vcl::TShiftState shift) override;
  void DoExit() override;

private:
  WdgButton* Button() { return static_cast<WdgButton*>(Widget()); }

  vcl::TBitmap m_cache;
  bool m_bCacheDirty = false;
  int m_modalResult = vcl::mrNone;
};

}  // namespace gs
