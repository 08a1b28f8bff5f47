#include "gui/widget/GsCustomProgressBar_Temp.h"

#include <oleacc.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gs {

GsCustomProgressBar_Temp::GsCustomProgressBar_Temp(vcl::TComponent* owner) : GsCustomControl(owner) { Widget(); }

GsCustomProgressBar_Temp::GsCustomProgressBar_Temp(vcl::TComponent* owner, bool reversed)
    : GsCustomControl(owner), m_bReversed(reversed) {}

GsCustomProgressBar_Temp::~GsCustomProgressBar_Temp() = default;

GsWidget* GsCustomProgressBar_Temp::CreateWidget() { return new GsWidget(); }

void GsCustomProgressBar_Temp::SetMin(int value) {
  if (value == m_min) return;
  m_min = value;
  Invalidate();
}

void GsCustomProgressBar_Temp::SetMax(int value) {
  if (value == m_max) return;
  m_max = value;
  Invalidate();
}

void GsCustomProgressBar_Temp::SetPosition(int value) {
  if (value == m_position) return;
  value = std::max(std::min(value, m_max), m_min);
  m_position = value;
  m_fillLength = PositionToPixels(value);
  Invalidate();
}

int GsCustomProgressBar_Temp::PositionToPixels(int position) {
  const int length = TrackLength();
  // An empty range would divide by zero; it, like an empty track, has nothing to fill.
  if (m_max == m_min || length <= 0) return 0;
  const long double range = static_cast<long double>(static_cast<int64_t>(m_max) - m_min);
  const long double part = static_cast<long double>(static_cast<int64_t>(position) - m_min);
  const long double exact = part / range * length + 0.5L;
  // Truncated toward zero, then clamped: a half or more goes up.
  const long double clamped = std::max(0.0L, std::min(std::trunc(exact), static_cast<long double>(length)));
  const int pixels = static_cast<int>(clamped);
  return m_bReversed ? -pixels : pixels;
}

int GsCustomProgressBar_Temp::PixelsToPosition(int pixels) {
  const int length = TrackLength();
  if (length <= 0) return m_min;
  const long double p = m_bReversed ? -static_cast<long double>(pixels) : static_cast<long double>(pixels);
  const long double exact = p / length * static_cast<long double>(static_cast<int64_t>(m_max) - m_min) + m_min + 0.5L;
  const long double low = std::min(m_min, m_max);
  const long double high = std::max(m_min, m_max);
  return static_cast<int>(std::max(low, std::min(std::trunc(exact), high)));
}

void GsCustomProgressBar_Temp::SetBounds(int left, int top, int width, int height) {
  GsCustomControl::SetBounds(left, top, width, height);
  if (width > 0) Widget()->SetWidth(width);
  if (height > 0) Widget()->SetHeight(height);
}

long GsCustomProgressBar_Temp::AccessibleRole() const { return ROLE_SYSTEM_PROGRESSBAR; }

std::wstring GsCustomProgressBar_Temp::AccessibleValue() {
  const long long range = static_cast<long long>(m_max) - m_min;
  const long long percent = range > 0 ? (static_cast<long long>(m_position) - m_min) * 100 / range : 0;
  return std::to_wstring(percent) + L" %";
}

void GsCustomProgressBar_Temp::WndProc(vcl::TMessage& msg) {
  switch (msg.Msg) {
    case WM_ERASEBKGND:
      msg.Result = 1;
      return;
    case PBM_GETPOS:
      msg.Result = m_position;
      return;
    case PBM_GETRANGE:
      // Only the result: the structure the system's bar would fill lies at an address that came with the
      // message, which any program can send, and the system does not carry it between processes.
      msg.Result = msg.WParam ? m_min : m_max;
      return;
    default:
      GsCustomControl::WndProc(msg);
  }
}

}  // namespace gs
