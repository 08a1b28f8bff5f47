#pragma once
// A windowless control node: a rectangle with enabled, visible, caption, alpha and hit-test settings, a
// list of owned child widgets, mouse capture, enter and leave tracking, click on release, and clipped
// painting into a bitmap that the hosting control shares with the whole tree. A root widget belongs to a
// windowed skinned control (its Owner), which feeds it the window's mouse messages and paints it.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/graphics/AlphaFormat.h"
#include "vcl/Bitmap.h"
#include "vcl/Classes.h"
#include "vcl/Types.h"

namespace gs {

class GsCustomControl;

// Behaviour flags of a widget, by bit number (bits 0 and 2 have no effect).
enum GsWidgetFlag : uint8_t {
  wfComposite = 1,       // children and the widget itself both handle the mouse; enabling reaches the children
  wfBuffered = 3,        // painted through an off-screen bitmap and blended in one step
  wfClickOnRelease = 4,  // a left release that ends the widget's own capture clicks it
};
using GsWidgetStyle = uint8_t;
constexpr GsWidgetStyle WidgetFlag(GsWidgetFlag flag) { return static_cast<GsWidgetStyle>(1u << flag); }

class GsWidget : public vcl::TObject {
public:
  GsWidget();
  // Deletes the children, in list order. A widget does not detach itself from its parent: a child is
  // deleted only by its parent.
  ~GsWidget() override;
  GsWidget(const GsWidget&) = delete;
  GsWidget& operator=(const GsWidget&) = delete;

  // Whether (x, y), in the parent's coordinates, falls on the widget: by default its rectangle.
  virtual bool HitTest(int x, int y);
  // Moves the widget from its old parent's children to the end of the new parent's.
  virtual void SetParent(GsWidget* parent);
  virtual void SetLeft(int left) { m_left = left; }
  virtual void SetTop(int top) { m_top = top; }
  virtual void SetWidth(int width) { SetBounds(m_left, m_top, width, m_height); }
  virtual void SetHeight(int height) { SetBounds(m_left, m_top, m_width, height); }
  virtual void SetEnabled(bool enabled);
  virtual void SetVisible(bool visible);
  virtual void SetCaption(const std::wstring& caption);
  virtual void SetAutoSize(bool autoSize) { m_bAutoSize = autoSize; }
  // Draws the widget itself into bitmap, whose canvas origin is at the widget's top-left corner and whose
  // clip region is the widget's rectangle; rect is (0, 0, Width, Height).
  virtual void Paint(vcl::TBitmap* bitmap, const vcl::TRect& rect);
  // Hooks of the mouse dispatch, in the widget's own coordinates.
  virtual void DoMouseMove(vcl::TShiftState shift, int x, int y);
  virtual void DoMouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  virtual void DoMouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  virtual void DoMouseLeave() {}
  virtual void DoMouseEnter() {}
  virtual void DoClick() {}
  // The size rules of SetBounds (see CheckNewSize): accept by default, unchanged.
  virtual bool CanAutoSize(int& width, int& height);
  virtual bool CanResize(int& width, int& height);

  void AddChild(GsWidget* child);
  // Removes every occurrence of child from the children (it is not deleted).
  void RemoveChild(GsWidget* child);
  int ChildCount() const { return static_cast<int>(m_children.size()); }
  GsWidget* Child(int i) const { return m_children[static_cast<size_t>(i)]; }

  // Takes the bounds that CheckNewSize accepts and fires OnResize when the size changed. Does not
  // repaint: the hosting control repaints when its own size changes.
  void SetBounds(int left, int top, int width, int height);
  // CanResize may refuse or adjust; with AutoSize on, the size CanAutoSize proposes is taken when
  // CanResize accepts it. True when a size (now in width, height) is accepted.
  bool CheckNewSize(int& width, int& height);
  // Asks the root's hosting control to repaint; a widget never repaints itself.
  void Invalidate();
  // Paints the widget and its subtree at the widget's rectangle, clipped to it and to the clip region
  // the bitmap's canvas already has; later children over earlier ones. Nothing when invisible.
  void PaintTree(vcl::TBitmap* bitmap);

  // Mouse dispatch, in the parent's coordinates (a root's Left and Top are 0 during input). A disabled,
  // invisible or mouse-transparent widget takes none of it.
  void MouseMove(vcl::TShiftState shift, int x, int y);
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  void MouseEnter();
  void MouseLeave();
  void Click();
  // The topmost eligible child hit at (x, y) in this widget's own coordinates, or null.
  GsWidget* ChildAt(int x, int y);
  // Clears the current capture chain, then captures target (a child, this widget, or null).
  void SetCapture(GsWidget* target);
  // Keys the hosting control passes on (Space and Enter, once per press); a widget ignores them.
  virtual void KeyDown(WORD key, vcl::TShiftState shift);
  virtual void KeyUp(WORD key, vcl::TShiftState shift);

  int Left() const { return m_left; }
  int Top() const { return m_top; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // The largest width and height ever set.
  int BufferWidth() const { return m_bufferWidth; }
  int BufferHeight() const { return m_bufferHeight; }
  GsWidget* Parent() const { return m_parent; }
  GsWidgetStyle Style() const { return m_style; }
  void SetStyle(GsWidgetStyle style) { m_style = style; }
  bool HasFlag(GsWidgetFlag flag) const { return (m_style & WidgetFlag(flag)) != 0; }
  bool Visible() const { return m_bVisible; }
  bool Enabled() const { return m_bEnabled; }
  bool MouseTransparent() const { return m_bMouseTransparent; }
  void SetMouseTransparent(bool transparent) { m_bMouseTransparent = transparent; }
  bool AutoSize() const { return m_bAutoSize; }
  // false: only pixels whose alpha exceeds HitAlphaLimit hit (for widgets with images).
  bool TransparentHit() const { return m_bTransparentHit; }
  void SetTransparentHit(bool transparent) { m_bTransparentHit = transparent; }
  uint8_t HitAlphaLimit() const { return m_hitAlphaLimit; }
  void SetHitAlphaLimit(uint8_t limit) { m_hitAlphaLimit = limit; }
  // Constant opacity of the widget's images; setting it repaints, even to the same value.
  uint8_t AlphaValue() const { return m_alphaValue; }
  void SetAlphaValue(uint8_t value);
  GsAlphaFormat AlphaFormat() const { return m_alphaFormat; }
  bool MouseInside() const { return m_bMouseInside; }
  // The widget that receives the mouse until release: a child, this widget, or null.
  GsWidget* Capture() const { return m_capture; }
  // The captured child: Capture unless that is this widget or null.
  GsWidget* CapturedChild() const { return m_capture != this ? m_capture : nullptr; }
  GsCustomControl* Owner() const { return m_owner; }
  void SetOwner(GsCustomControl* owner) { m_owner = owner; }
  const std::wstring& Caption() const { return m_caption; }

  vcl::TNotifyEvent OnPaint;  // after the widget and its children are painted
  vcl::TNotifyEvent OnClick;
  vcl::TMouseEvent OnMouseDown, OnMouseUp;
  vcl::TMouseMoveEvent OnMouseMove;
  vcl::TNotifyEvent OnMouseEnter, OnMouseLeave;
  vcl::TNotifyEvent OnResize;  // SetBounds changed the size

private:
  bool Eligible() const { return !m_bMouseTransparent && m_bVisible && m_bEnabled; }
  void PaintBuffered(vcl::TBitmap* bitmap);

  int m_bufferWidth = 0, m_bufferHeight = 0;
  GsWidget* m_parent = nullptr;
  GsWidgetStyle m_style = WidgetFlag(static_cast<GsWidgetFlag>(0)) | WidgetFlag(wfClickOnRelease);
  int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
  bool m_bVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseTransparent = false;
  bool m_bAutoSize = true;
  bool m_bTransparentHit = true;
  uint8_t m_hitAlphaLimit = 40;
  uint8_t m_alphaValue = 255;
  GsAlphaFormat m_alphaFormat = gafPremultiplied;
  bool m_bMouseInside = false;
  GsWidget* m_capture = nullptr;
  GsCustomControl* m_owner = nullptr;
  std::wstring m_caption;
  std::vector<GsWidget*> m_children;  // owned
};

}  // namespace gs
