/*
 * Keeps a control in step with its picture: each change reported through OnChange resizes it under
 * AutoSize and repaints it.
 */
#include "vcl/ExtCtrls.h"

namespace vcl {

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  StoreBounds(0, 0, 105, 105);
  m_picture.OnChange = [this](TObject*) { PictureChanged(); };
}

TImage::~TImage() { m_picture.OnChange = nullptr; }

void TImage::PictureChanged() {
  if (AutoSize() && m_picture.Width() > 0 && m_picture.Height() > 0)
    SetBounds(Left(), Top(), m_picture.Width(), m_picture.Height());
  Invalidate();
}

bool TImage::CanAutoSize(int& width, int& height) {
  // An empty picture leaves the proposed size alone, so the control does not collapse to nothing.
  if (m_picture.Width() > 0 && m_picture.Height() > 0) {
    width = m_picture.Width();
    height = m_picture.Height();
  }
  return true;
}

void TImage::Paint() {
  if (!m_picture.HasBitmap() || m_picture.Bitmap()->Empty()) return;
  TGraphicControl::Canvas()->Draw(0, 0, m_picture.Bitmap());
}

}  // namespace vcl
