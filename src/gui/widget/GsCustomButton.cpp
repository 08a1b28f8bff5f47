/*
 * Draws a button as a background followed by its widget tree, for its own window or into an
 * ancestor's bitmap. RenderControl fills a frame of the button's size and may ask the parent
 * button for its frame; ComposeInto and ComposeChildren draw straight onto the target and walk
 * down the children. Two texts are kept apart: m_caption is what gets painted, the framework's
 * caption is the window's name, and UpdateName derives the second from the first.
 */
#include "gui/widget/GsCustomButton.h"

#include <oleacc.h>

#include "gui/graphics/BitmapCopy.h"
#include "gui/widget/CanvasStateScope.h"
#include "gui/widget/GsEdit.h"
#include "gui/widget/GsImage.h"
#include "gui/widget/GsLabel.h"
#include "system/Assert.h"

namespace gs {

GsCustomButton::GsCustomButton(vcl::TComponent* owner) : GsCustomControl(owner) {
  SetControlStyle(ControlStyle() | vcl::csOpaque);
  // Only the flag: the size rule needs the widget, which the concrete button makes at its end.
  StoreAutoSize(true);
}

GsCustomButton::~GsCustomButton() = default;

WdgCustomControl* GsCustomButton::TextWidget() {
  auto* widget = dynamic_cast<WdgCustomControl*>(Widget());
  ORVO_ASSERT(widget != nullptr);
  return widget;
}

long GsCustomButton::AccessibleRole() const { return ROLE_SYSTEM_PUSHBUTTON; }

void GsCustomButton::SetCaption(const std::wstring& caption) {
  if (caption == m_caption) return;
  m_caption = caption;
  UpdateName();
}

void GsCustomButton::CaptionChanged() {
  GsCustomControl::CaptionChanged();
  m_caption = vcl::TControl::Caption();
}

void GsCustomButton::HintChanged() {
  GsCustomControl::HintChanged();
  UpdateName();
}

void GsCustomButton::UpdateName() {
  // While there is a caption, a changed hint gives the same name again and the next line returns.
  const std::wstring name = m_caption.empty() ? Hint() : m_caption;
  if (name == vcl::TControl::Caption()) return;
  // Stored and given to the window without CaptionChanged, which would make the name the caption.
  StoreCaption(name);
  if (HandleAllocated()) ::SetWindowTextW(Handle(), name.c_str());
}

bool GsCustomButton::CanAutoSize(int& width, int& height) {
  GsWidget* widget = Widget();
  if (widget->Width() == Width() && widget->Height() == Height()) return false;
  width = widget->Width();
  height = widget->Height();
  return true;
}

void GsCustomButton::SetAlphaValue(uint8_t value) {
  Widget()->SetAlphaValue(value);
  for (int i = 0; i < ControlCount(); ++i) {
    vcl::TControl* child = Controls(i);
    if (!child->Visible()) continue;
    // Buttons are tested first because they are GsCustomControls too: the recursive call carries
    // the value on to their own children, while another control changes only its root widget.
    if (auto* button = dynamic_cast<GsCustomButton*>(child))
      button->SetAlphaValue(value);
    else if (auto* control = dynamic_cast<GsCustomControl*>(child))
      control->Widget()->SetAlphaValue(value);
    else if (auto* image = dynamic_cast<GsImage*>(child))
      image->SetAlphaValue(value);
  }
}

void GsCustomButton::RenderControl(vcl::TBitmap* bitmap, bool present) {
  const vcl::TRect all{0, 0, Width(), Height()};
  if (m_bParentBackground) {
    auto* parent = dynamic_cast<GsCustomButton*>(Parent());
    ORVO_ASSERT(parent != nullptr);
    vcl::TBitmap scratch;
    scratch.SetPixelFormat(vcl::pf24bit);
    // PaintToBitmap gives scratch the parent's size and runs the parent's RenderControl, so a
    // chain of parent backgrounds resolves from the outside in. A button at (30, 12) then takes
    // the parent's pixels from (30, 12) on.
    parent->PaintToBitmap(&scratch);
    CopyBitmapToBitmap(bitmap, all, &scratch, vcl::TPoint{Left(), Top()});
  } else if (InputBkgnd() != nullptr) {
    CopyBitmapToBitmap(bitmap, all, InputBkgnd(), vcl::TPoint{Left(), Top()});
  } else if (BackgroundImage() != nullptr) {
    GsImage* image = BackgroundImage();
    // Both positions count from the same parent, so their difference is the place in the picture:
    // a button at (50, 40) over an image at (20, 10) starts at (30, 30).
    CopyBitmapToBitmap(bitmap, all, image->Picture()->Bitmap(),
                       vcl::TPoint{Left() - image->Left(), Top() - image->Top()});
  }
  Widget()->SetCaption(m_caption);
  Widget()->PaintTree(bitmap);
  if (present) Canvas()->Draw(0, 0, bitmap);
}

void GsCustomButton::ComposeChild(vcl::TControl* child, vcl::TBitmap* bitmap, bool withChildren, bool force) {
  if (auto* control = dynamic_cast<GsCustomControl*>(child))
    control->ComposeInto(bitmap, withChildren, force);
  else if (auto* label = dynamic_cast<GsLabel*>(child))
    label->ComposeInto(bitmap, withChildren);
  else if (auto* image = dynamic_cast<GsImage*>(child))
    image->ComposeInto(bitmap, withChildren);
  else if (auto* edit = dynamic_cast<GsEdit*>(child))
    edit->ComposeInto(bitmap, withChildren, force);
}

void GsCustomButton::ComposeInto(vcl::TBitmap* bitmap, bool withChildren, bool force) {
  if (!Visible() && !force) return;
  HDC dc = bitmap->Canvas()->Handle();
  CanvasStateScope state(dc);
  // Positions add up along the nesting: with the incoming origin at (10, 20), a button at (5, 6)
  // is drawn from (15, 26), and its children count from there.
  const POINT at{state.Origin().x + Left(), state.Origin().y + Top()};
  ::SetViewportOrgEx(dc, at.x, at.y, nullptr);
  state.IntersectClip(RECT{at.x, at.y, at.x + Width(), at.y + Height()});
  Widget()->SetCaption(m_caption);
  Widget()->PaintTree(bitmap);  // the widget's own position is (0, 0): it lands at the new origin
  if (!withChildren) return;
  for (int i = 0; i < ControlCount(); ++i) {
    vcl::TControl* child = Controls(i);
    if (child->Visible() || force) ComposeChild(child, bitmap, withChildren, force);
  }
}

void GsCustomButton::ComposeChildren(vcl::TBitmap* bitmap, const vcl::TPoint& offset, bool) {
  HDC dc = bitmap->Canvas()->Handle();
  CanvasStateScope state(dc);
  const POINT at{state.Origin().x - offset.X, state.Origin().y - offset.Y};
  ::SetViewportOrgEx(dc, at.x, at.y, nullptr);
  state.IntersectClip(RECT{at.x, at.y, at.x + bitmap->Width(), at.y + bitmap->Height()});
  // Passing force as true draws hidden children as well, apart from edits: GsEdit returns when it
  // is both invisible and forced.
  for (int i = 0; i < ControlCount(); ++i) ComposeChild(Controls(i), bitmap, true, true);
}

}  // namespace gs
