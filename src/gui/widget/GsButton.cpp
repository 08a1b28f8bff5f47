/*
 * Joins a skinned widget to a window control. Space and BM_CLICK both end in Click, while drawing
 * goes through RenderControl, which leaves the last frame in m_cache. Invalidate marks that frame
 * stale and RenderControl marks it current, so PaintToBitmap can hand out a copy as long as
 * nothing has changed.
 */
#include "gui/widget/GsButton.h"

#include <cstring>

#include "vcl/Forms.h"

namespace gs {

GsButton::GsButton(vcl::TComponent* owner) : GsCustomButton(owner) {
  Widget()->OnResize = [this](vcl::TObject*) { FitToWidget(); };
  // In place of the framework's reaction: the button's font is the caption font of the Raised state.
  Font().OnChange = [this](vcl::TObject*) { TextEffect()->Raised()->Font().Assign(Font()); };
}

// The font belongs to the base class and outlives this destructor's work, so the handler, which
// captures this, is taken off first.
GsButton::~GsButton() { Font().OnChange = nullptr; }

GsWidget* GsButton::CreateWidget() { return new WdgButton(); }

bool GsButton::CanAutoSize(int& width, int& height) {
  vcl::TBitmap* raised = Appearance()->Raised();
  if (raised->Width() == Width() && raised->Height() == Height()) return false;
  width = raised->Width();
  height = raised->Height();
  return true;
}

void GsButton::ChangeScale(int to, int from) {
  if (to == from || to <= 0 || from <= 0) return;
  GsCustomButton::ChangeScale(to, from);  // Raised's font follows the button's
  GsButtonOuterGlowTextEffect* effects = TextEffect();
  for (int state = 0; state < kButtonStateCount; ++state) {
    // EffectFor would create a missing effect. One made later takes its font from Raised, which is
    // scaled by then.
    if (!effects->Has(state)) continue;
    GsTextRadiationEffect* effect = effects->EffectFor(state);
    // Raised is left out because its font has already followed the button's; scaling it here would
    // apply the ratio twice. Going from 96 to 144, a height of -12 becomes -18, and a radius of 3
    // becomes 5, as MulDiv rounds 4.5 up.
    if (state != bsRaised) effect->Font().SetHeight(::MulDiv(effect->Font().Height(), to, from));
    effect->SetRadius(static_cast<uint32_t>(::MulDiv(static_cast<int>(effect->Radius()), to, from)));
    effect->SetOffsetX(::MulDiv(effect->OffsetX(), to, from));
    effect->SetOffsetY(::MulDiv(effect->OffsetY(), to, from));
  }
  vcl::TBitmap* raised = Appearance()->Raised();
  SetBounds(Left(), Top(), raised->Width(), raised->Height());
}

void GsButton::Click() {
  // The form's result is set before the base Click, so whatever runs from there finds it in place.
  if (vcl::TForm* form = vcl::GetParentForm(this, true)) form->SetModalResult(m_modalResult);
  GsCustomButton::Click();
}

void GsButton::WndProc(vcl::TMessage& msg) {
  if (msg.Msg == BM_CLICK) {
    if (Enabled() && Visible()) Click();
    msg.Result = 0;
    return;
  }
  if (msg.Msg == WM_GETDLGCODE) {
    msg.Result = DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    return;
  }
  GsCustomButton::WndProc(msg);
}

void GsButton::KeyDown(WORD& key, vcl::TShiftState shift) {
  // Read before the base handler, which receives key by reference and may change it. While KeyHeld
  // is set, a further Space does not press again.
  const bool press = key == VK_SPACE && !KeyHeld();
  GsCustomButton::KeyDown(key, shift);
  if (press && Enabled()) Button()->SetKeyPressed(true);
}

void GsButton::KeyUp(WORD& key, vcl::TShiftState shift) {
  const bool release = key == VK_SPACE && KeyHeld();
  GsCustomButton::KeyUp(key, shift);
  // DoExit clears the pressed mark, so releasing Space after the focus has left ends here without
  // a click.
  if (!release || !Button()->KeyPressed()) return;
  Button()->SetKeyPressed(false);
  if (Enabled() && Visible()) Click();
}

void GsButton::DoExit() {
  // The focus went elsewhere while Space was held: no click.
  Button()->SetKeyPressed(false);
  GsCustomButton::DoExit();
}

void GsButton::Invalidate() {
  GsCustomButton::Invalidate();
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->Invalidate();
  m_bCacheDirty = true;
}

void GsButton::Paint() {
  if (m_cache.PixelFormat() != vcl::pf32bit || m_cache.Width() != Width() || m_cache.Height() != Height()) {
    m_cache.SetSize(0, 0);  // a new image is transparent black
    m_cache.SetPixelFormat(vcl::pf32bit);
    m_cache.SetSize(Width(), Height());
  } else {
    // The bitmap is reused, so the previous frame must be wiped. Four bytes a pixel holds because
    // this branch is reached only with a 32-bit cache of the control's width.
    for (int y = 0; y < m_cache.Height(); ++y) std::memset(m_cache.ScanLine(y), 0, 4 * static_cast<size_t>(Width()));
  }
  RenderControl(&m_cache, true);
  if (OnPainted) OnPainted(this);
}

void GsButton::RenderControl(vcl::TBitmap* bitmap, bool present) {
  Button()->SetFocusMark(Focused() && FocusCuesShown());
  GsCustomButton::RenderControl(bitmap, present);
  // Paint passes m_cache itself, which needs no copy; a frame rendered into any other bitmap is
  // copied so that the cache stays the last one.
  if (bitmap != &m_cache) m_cache.Assign(bitmap);
  m_bCacheDirty = false;
}

void GsButton::PaintToBitmap(vcl::TBitmap* bitmap) {
  if (m_bCacheDirty)
    GsCustomButton::PaintToBitmap(bitmap);
  else
    bitmap->Assign(&m_cache);
}

}  // namespace gs
