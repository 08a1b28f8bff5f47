#pragma once
// Moves a borderless window while any mouse button is held down on its background.

#include "vcl/Controls.h"

class FormDrag {
public:
  // Makes `surface` (the form itself, its background image or a text on it) drag `form`.
  void Attach(vcl::TControl& surface, vcl::TWinControl& form);

  // The mouse events of every surface: a press of any button starts the drag, moves carry the window
  // with the cursor, the release ends it.
  void FormMouseDown(vcl::TWinControl& form);
  void FormMouseMove(vcl::TWinControl& form);
  void FormMouseUp(vcl::TWinControl& form);

  bool m_bDragging = false;
  int m_DragCursorX = 0;  // screen position of the cursor when the drag began
  int m_DragCursorY = 0;
  int m_DragLeft = 0;  // the window's position when the drag began
  int m_DragTop = 0;
};
