#pragma once
// The margins between a widget's edges and its caption's rectangle.

#include "vcl/Classes.h"

namespace gs {

class GsTextMargins : public vcl::TPersistent {
public:
  int Left() const { return m_left; }
  int Right() const { return m_right; }
  int Top() const { return m_top; }
  int Bottom() const { return m_bottom; }
  // Each writer stores the value and reports a change, even when the value is the same.
  void SetLeft(int value);
  void SetRight(int value);
  void SetTop(int value);
  void SetBottom(int value);

  vcl::TNotifyEvent OnChange;

protected:
  void Changed();
  // The destination must be a GsTextMargins: it takes the four margins, then reports its change.
  void AssignTo(vcl::TPersistent* dest) override;

private:
  int m_left = 0;
  int m_right = 0;
  int m_top = 0;
  int m_bottom = 0;
};

}  // namespace gs
