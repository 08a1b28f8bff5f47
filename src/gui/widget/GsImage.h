#pragma once
// A windowless picture drawn with its alpha channel, optionally at a constant opacity. A picture that is
// not 32-bit, or drawn with AlphaChannel off, is stretched to the control; a 32-bit one is blended at its
// own size.

#include <cstdint>

#include "gui/graphics/AlphaFormat.h"
#include "vcl/Controls.h"
#include "vcl/Picture.h"

namespace gs {

class GsImage : public vcl::TGraphicControl {
public:
  explicit GsImage(vcl::TComponent* owner);
  ~GsImage() override;

  vcl::TPicture* Picture() { return &m_picture; }
  // Copies the given picture.
  void SetPicture(vcl::TPicture* picture) { m_picture.Assign(picture); }
  bool AlphaChannel() const { return m_bAlphaChannel; }
  void SetAlphaChannel(bool alphaChannel);
  bool AlphaBlend() const { return m_bAlphaBlend; }
  void SetAlphaBlend(bool alphaBlend);
  // Repaints only when AlphaBlend is on (otherwise the value plays no part).
  uint8_t AlphaValue() const { return m_alphaValue; }
  void SetAlphaValue(uint8_t value);
  // gafPremultiplied: drawn with the system AlphaBlend; otherwise with the straight-alpha blend.
  GsAlphaFormat AlphaFormat() const { return m_alphaFormat; }
  void SetAlphaFormat(GsAlphaFormat format) { m_alphaFormat = format; }

  // The picture copied opaquely into (0, 0, Width, Height) of bitmap; the bitmap is not resized.
  virtual void PaintToBitmap(vcl::TBitmap* bitmap);
  // The picture blended into the image's rectangle of bitmap, at full opacity.
  virtual void ComposeInto(vcl::TBitmap* bitmap, bool withChildren);

protected:
  // Always true: the picture's size where it has one (width and height as the framework's alignment
  // would let it choose them, which here is both).
  bool CanAutoSize(int& width, int& height) override;
  void Paint() override;

private:
  void PictureChanged();

  vcl::TPicture m_picture;
  bool m_bAlphaChannel = true;
  bool m_bAlphaBlend = true;
  uint8_t m_alphaValue = 255;
  GsAlphaFormat m_alphaFormat = gafPremultiplied;
};

}  // namespace gs
