/*
 * Runs a tree of windowless widgets. Painting and mouse input travel from the root down through
 * the children, each level shifting by its own Left and Top, while repaint requests climb the
 * parents to the root's owner. Mouse capture is a chain with one link per level, ending in a
 * widget that captures itself. MouseDown builds the chain; a left release, a leave or a move
 * without the left button takes it down.
 */
#include "gui/widget/GsWidget.h"

#include <algorithm>

#include "gui/graphics/BitmapBlend.h"
#include "gui/widget/CanvasStateScope.h"
#include "gui/widget/GsCustomControl.h"

namespace gs {

GsWidget::GsWidget() = default;

GsWidget::~GsWidget() {
  // The list is emptied first, so a child's destructor that calls back into RemoveChild cannot
  // disturb this loop.
  std::vector<GsWidget*> children;
  children.swap(m_children);
  for (GsWidget* child : children) delete child;
}

bool GsWidget::HitTest(int x, int y) {
  // The right and bottom edges are outside: with left 10 and width 5, x from 10 to 14 hits and 15
  // does not, so adjoining widgets never share a point.
  return x >= m_left && x < m_left + m_width && y >= m_top && y < m_top + m_height;
}

void GsWidget::SetParent(GsWidget* parent) {
  if (parent == m_parent) return;
  // Ownership moves with the list entry. After SetParent(nullptr) no parent deletes the widget, so
  // the caller has to.
  if (m_parent != nullptr) m_parent->RemoveChild(this);
  m_parent = parent;
  if (m_parent != nullptr) m_parent->AddChild(this);
}

void GsWidget::SetEnabled(bool enabled) {
  if (enabled == m_bEnabled) return;
  m_bEnabled = enabled;
  // Each child takes the new value, so a child disabled on its own is enabled again along with its
  // composite parent.
  if (HasFlag(wfComposite)) {
    for (GsWidget* child : m_children) child->SetEnabled(enabled);
  }
  Invalidate();
}

void GsWidget::SetVisible(bool visible) {
  if (visible == m_bVisible) return;
  m_bVisible = visible;
  Invalidate();
}

void GsWidget::SetCaption(const std::wstring& caption) {
  if (caption == m_caption) return;
  m_caption = caption;
  Invalidate();
}

void GsWidget::SetAlphaValue(uint8_t value) {
  m_alphaValue = value;
  Invalidate();
}

void GsWidget::Paint(vcl::TBitmap*, const vcl::TRect&) {}
void GsWidget::DoMouseMove(vcl::TShiftState, int, int) {}
void GsWidget::DoMouseDown(vcl::TMouseButton, vcl::TShiftState, int, int) {}
void GsWidget::DoMouseUp(vcl::TMouseButton, vcl::TShiftState, int, int) {}
bool GsWidget::CanAutoSize(int&, int&) { return true; }
bool GsWidget::CanResize(int&, int&) { return true; }

void GsWidget::AddChild(GsWidget* child) { m_children.push_back(child); }

void GsWidget::RemoveChild(GsWidget* child) {
  m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
}

bool GsWidget::CheckNewSize(int& width, int& height) {
  // Working on copies leaves the caller's width and height untouched when the size is refused.
  int w = width, h = height;
  if (!CanResize(w, h)) return false;
  int autoW = w, autoH = h;
  // If 100 by 30 is asked for and CanAutoSize proposes 80 by 20, CanResize is asked again about 80
  // by 20 and may still refuse. A proposal equal to the accepted size skips that second question.
  const bool accepted =
      !m_bAutoSize || (CanAutoSize(autoW, autoH) && autoW == w && autoH == h) || CanResize(autoW, autoH);
  if (!accepted) return false;
  width = autoW;
  height = autoH;
  return true;
}

void GsWidget::SetBounds(int left, int top, int width, int height) {
  // A refused size drops the new position as well.
  if (!CheckNewSize(width, height)) return;
  const bool resized = width != m_width || height != m_height;
  m_left = left;
  m_top = top;
  m_width = width;
  m_height = height;
  // The buffer size only grows: a width of 100 followed by 60 leaves it at 100.
  m_bufferWidth = std::max(m_bufferWidth, m_width);
  m_bufferHeight = std::max(m_bufferHeight, m_height);
  if (resized && OnResize) OnResize(this);
}

void GsWidget::Invalidate() {
  // Only the root's owner is asked; a root without one drops the request.
  if (m_parent != nullptr)
    m_parent->Invalidate();
  else if (m_owner != nullptr)
    m_owner->Invalidate();
}

void GsWidget::PaintTree(vcl::TBitmap* bitmap) {
  if (!m_bVisible) return;
  {
    HDC dc = bitmap->Canvas()->Handle();
    // Siblings painted next rely on origin and clip being put back when this scope ends, which is
    // also before OnPaint runs.
    CanvasStateScope state(dc);
    if (HasFlag(wfBuffered)) {
      PaintBuffered(bitmap);
    } else {
      const POINT origin = state.Origin();
      // Origins add up level by level: a parent origin of (20, 10) and a widget at (5, 5) give
      // (25, 15).
      const POINT at{origin.x + m_left, origin.y + m_top};
      state.IntersectClip(RECT{at.x, at.y, at.x + m_width, at.y + m_height});
      ::SetViewportOrgEx(dc, at.x, at.y, nullptr);
      Paint(bitmap, vcl::TRect{0, 0, m_width, m_height});
      // Indexing and reading the size on each turn keeps the loop valid if painting adds a child.
      for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->PaintTree(bitmap);
    }
  }
  if (OnPaint) OnPaint(this);
}

void GsWidget::PaintBuffered(vcl::TBitmap* bitmap) {
  vcl::TBitmap buffer;
  buffer.SetPixelFormat(vcl::pf32bit);
  buffer.SetSize(m_bufferWidth, m_bufferHeight);  // a new image is transparent black
  // The buffer's origin is already the widget's corner, so no shift is needed; Left and Top apply
  // only in the final blend.
  Paint(&buffer, vcl::TRect{0, 0, m_width, m_height});
  for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->PaintTree(&buffer);
  AlphaBlendBitmapClipped(bitmap, vcl::TRect{m_left, m_top, m_left + m_width, m_top + m_height}, &buffer,
                          vcl::TPoint{0, 0}, 255);
}

GsWidget* GsWidget::ChildAt(int x, int y) {
  // Searched backwards, because later children are painted over earlier ones.
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
    if ((*it)->Eligible() && (*it)->HitTest(x, y)) return *it;
  }
  return nullptr;
}

void GsWidget::SetCapture(GsWidget* target) {
  // Capturing the same target again keeps the chain below it intact.
  if (m_capture == target) return;
  // The chain below this widget lets go as well, down to a widget that holds the capture itself.
  for (GsWidget* w = this; w != nullptr && w->m_capture != nullptr;) {
    GsWidget* next = w->m_capture;
    w->m_capture = nullptr;
    if (next == w) break;
    w = next;
  }
  m_capture = target;
}

void GsWidget::MouseEnter() {
  if (m_bMouseInside) return;
  m_bMouseInside = true;
  DoMouseEnter();
  if (OnMouseEnter) OnMouseEnter(this);
}

void GsWidget::MouseLeave() {
  if (!m_bMouseInside) return;
  for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->MouseLeave();
  SetCapture(nullptr);
  m_bMouseInside = false;
  DoMouseLeave();
  if (OnMouseLeave) OnMouseLeave(this);
}

void GsWidget::Click() {
  DoClick();
  if (OnClick) OnClick(this);
}

void GsWidget::MouseMove(vcl::TShiftState shift, int x, int y) {
  if (!Eligible()) return;
  x -= m_left;
  y -= m_top;
  GsWidget* target = CapturedChild();
  // A capture survives moves only while the left button is held.
  if (target != nullptr && (shift & vcl::ssLeft) == 0) {
    SetCapture(nullptr);
    target = nullptr;
  }
  // Goes from the topmost child down: the first hit becomes the target and the others are left. A
  // captured child is already the target, so it keeps receiving moves outside its rectangle.
  for (size_t i = m_children.size(); i-- > 0;) {
    GsWidget* child = m_children[i];
    if (target == nullptr && child->Eligible() && child->HitTest(x, y)) {
      target = child;
      continue;
    }
    if (child != target) child->MouseLeave();
  }
  // Comes before the target's own move, because MouseLeave stops at a widget not marked as inside
  // and would not reach a child entered beneath it.
  MouseEnter();
  if (target != nullptr) {
    target->MouseMove(shift, x, y);
    if (HasFlag(wfComposite) && OnMouseMove) OnMouseMove(this, shift, x, y);
  } else {
    DoMouseMove(shift, x, y);
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
  }
}

void GsWidget::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (!Eligible()) return;
  x -= m_left;
  y -= m_top;
  GsWidget* target = CapturedChild();
  if (target == nullptr) target = ChildAt(x, y);
  if (target != nullptr) {
    SetCapture(target);
    target->MouseDown(button, shift, x, y);
  }
  if (target == nullptr || HasFlag(wfComposite)) {
    // The widget that finds no child to take the press captures itself and so ends the chain; a
    // composite with a target keeps its link to the child.
    if (target == nullptr) SetCapture(this);
    DoMouseDown(button, shift, x, y);
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  }
}

void GsWidget::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (!Eligible()) return;
  x -= m_left;
  y -= m_top;
  GsWidget* target = CapturedChild();
  if (target == nullptr) target = ChildAt(x, y);
  if (target != nullptr) {
    target->MouseUp(button, shift, x, y);
    // The chain unwinds from the bottom: once the child has let go, this level does too. A right
    // release during a left drag leaves the child's capture set, so the chain stays.
    if (target->m_capture == nullptr) SetCapture(nullptr);
    return;
  }
  // The release ends the capture wherever it happens, whichever button started it.
  if (button == vcl::mbLeft && m_capture != nullptr) {
    // The click runs while the capture is still set, and before DoMouseUp and OnMouseUp.
    if (HasFlag(wfClickOnRelease)) Click();
    SetCapture(nullptr);
  }
  DoMouseUp(button, shift, x, y);
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void GsWidget::KeyDown(WORD, vcl::TShiftState) {}
void GsWidget::KeyUp(WORD, vcl::TShiftState) {}

}  // namespace gs
