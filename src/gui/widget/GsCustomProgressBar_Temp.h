#pragma once
// The value model of a skinned progress bar: Min, Max and Position, and the fill length in pixels that a
// position gives on the track a derived bar defines. Its root widget is a plain one that keeps the
// window's size; the bar has no mouse behaviour of its own.

#include "gui/widget/GsCustomControl.h"

namespace gs {

class GsCustomProgressBar_Temp : public GsCustomControl {
public:
  explicit GsCustomProgressBar_Temp(vcl::TComponent* owner);
  // With reversed, fill lengths are negative; the widget is made on first use.
  GsCustomProgressBar_Temp(vcl::TComponent* owner, bool reversed);
  ~GsCustomProgressBar_Temp() override;

  // A progress bar whose value is its position as a whole percentage of its range ("20 %").
  long AccessibleRole() const override;
  std::wstring AccessibleValue() override;

  int Min() const { return m_min; }
  int Max() const { return m_max; }
  int Position() const { return m_position; }
  // Repaint when the value changes; Position and the fill length stay as they are.
  void SetMin(int value);
  void SetMax(int value);
  // Clamps the value into [Min, Max] (Min wins when it exceeds Max), then recomputes the fill length
  // and repaints; writing the current position does nothing at all.
  void SetPosition(int value);
  // The fill length of the current position, in pixels.
  int FillLength() const { return m_fillLength; }
  bool Reversed() const { return m_bReversed; }

  // The track's length and start, in pixels.
  virtual int TrackLength() = 0;
  virtual int TrackStart() = 0;
  // Position to fill length, rounded half up and clamped to [0, TrackLength]. An empty range
  // (Max equal to Min) or an empty track gives no fill.
  virtual int PositionToPixels(int position);
  // The inverse, clamped to [Min, Max].
  virtual int PixelsToPosition(int pixels);

  // Keeps the widget the size of the window.
  void SetBounds(int left, int top, int width, int height) override;
  // Also answers PBM_GETPOS and PBM_GETRANGE as the system's progress bar does, so that automation tools
  // and other programs read the bar's values from its window.
  void WndProc(vcl::TMessage& msg) override;
  // The bar draws itself only through Paint.
  void ComposeInto(vcl::TBitmap*, bool, bool) override {}
  void RenderControl(vcl::TBitmap*, bool) override {}

protected:
  GsWidget* CreateWidget() override;

private:
  bool m_bReversed = false;
  int m_max = 10;
  int m_min = 0;
  int m_position = 10;
  int m_fillLength = 0;
};

}  // namespace gs
