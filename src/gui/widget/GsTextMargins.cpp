/*
 * Stores four margins and reports each write through OnChange, which may be left unset.
 */
#include "gui/widget/GsTextMargins.h"

namespace gs {

void GsTextMargins::SetLeft(int value) {
  m_left = value;
  Changed();
}

void GsTextMargins::SetRight(int value) {
  m_right = value;
  Changed();
}

void GsTextMargins::SetTop(int value) {
  m_top = value;
  Changed();
}

void GsTextMargins::SetBottom(int value) {
  m_bottom = value;
  Changed();
}

void GsTextMargins::Changed() {
  if (OnChange) OnChange(this);
}

void GsTextMargins::AssignTo(vcl::TPersistent* dest) {
  auto* margins = dynamic_cast<GsTextMargins*>(dest);
  if (margins == nullptr) AssignError();
  // Written directly, so the destination reports once, with all four margins in place.
  margins->m_left = m_left;
  margins->m_top = m_top;
  margins->m_right = m_right;
  margins->m_bottom = m_bottom;
  margins->Changed();
}

}  // namespace gs
