/*
 * Shows a picture as a windowless control and hands the same picture to skinned parents. Changes
 * to the picture or its alpha settings meet in PictureChanged, which adjusts the size before it
 * repaints. Paint picks its way of blending from those settings; PaintToBitmap and ComposeInto do
 * not read them.
 */
#include "gui/widget/GsImage.h"

#include "gui/graphics/BitmapBlend.h"
#include "gui/graphics/BitmapCopy.h"

namespace gs {

GsImage::GsImage(vcl::TComponent* owner) : vcl::TGraphicControl(owner) {
  StoreBounds(0, 0, 105, 105);
  m_picture.OnChange = [this](vcl::TObject*) { PictureChanged(); };
}

// The handler captures this, and m_picture is destroyed after this body, so clearing it keeps a
// late change from calling into a control already being torn down.
GsImage::~GsImage() { m_picture.OnChange = nullptr; }

void GsImage::PictureChanged() {
  if (AutoSize() && m_picture.Width() > 0 && m_picture.Height() > 0)
    SetBounds(Left(), Top(), m_picture.Width(), m_picture.Height());
  Invalidate();
}

void GsImage::SetAlphaChannel(bool alphaChannel) {
  if (alphaChannel == m_bAlphaChannel) return;
  m_bAlphaChannel = alphaChannel;
  PictureChanged();
}

void GsImage::SetAlphaBlend(bool alphaBlend) {
  if (alphaBlend == m_bAlphaBlend) return;
  m_bAlphaBlend = alphaBlend;
  PictureChanged();
}

void GsImage::SetAlphaValue(uint8_t value) {
  if (value == m_alphaValue) return;
  m_alphaValue = value;
  if (m_bAlphaBlend) PictureChanged();
}

bool GsImage::CanAutoSize(int& width, int& height) {
  const bool empty = m_picture.Width() <= 0 || m_picture.Height() <= 0;
  // In the designer an empty picture leaves width and height as they came; at run time its own
  // size is taken, and at 0 Paint draws nothing.
  if ((ComponentState() & vcl::csDesigning) != 0 && empty) return true;
  width = m_picture.Width();
  height = m_picture.Height();
  return true;
}

void GsImage::Paint() {
  if (Width() == 0 || Height() == 0) return;
  vcl::TBitmap* picture = m_picture.Bitmap();
  if (picture->Empty()) return;
  const vcl::TRect all{0, 0, Width(), Height()};
  const vcl::TPoint origin{0, 0};
  if (!m_bAlphaChannel || picture->PixelFormat() != vcl::pf32bit) {
    Canvas()->StretchDraw(all, picture);
  } else if (m_bAlphaBlend && m_alphaFormat == gafPremultiplied) {
    AlphaBlendBitmapToCanvas(Canvas(), all, picture, origin, m_alphaValue);
  } else {
    // Without AlphaBlend the constant 255 leaves the picture's own alpha channel as the only
    // source of transparency.
    BlendBitmapToCanvas(Canvas(), all, picture, origin, m_bAlphaBlend ? m_alphaValue : 255);
  }
}

void GsImage::PaintToBitmap(vcl::TBitmap* bitmap) {
  CopyBitmapToBitmap(bitmap, vcl::TRect{0, 0, Width(), Height()}, m_picture.Bitmap(), vcl::TPoint{0, 0});
}

void GsImage::ComposeInto(vcl::TBitmap* bitmap, bool) {
  AlphaBlendBitmapClipped(bitmap, vcl::TRect{Left(), Top(), Left() + Width(), Top() + Height()}, m_picture.Bitmap(),
                          vcl::TPoint{0, 0}, 255);
}

}  // namespace gs
