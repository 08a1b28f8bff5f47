#pragma once
// The image control: a windowless picture.

#include "vcl/Controls.h"
#include "vcl/Picture.h"

namespace vcl {

// Shows Picture at its own size from the top-left corner (an opaque copy). With AutoSize it takes the
// picture's size whenever the picture changes. Mouse input over it reaches its mouse events.
class TImage : public TGraphicControl {
public:
  explicit TImage(TComponent* owner);
  ~TImage() override;

  TPicture* Picture() { return &m_picture; }
  // The picture's bitmap's canvas: what is drawn there becomes part of the picture.
  TCanvas* Canvas() { return m_picture.Bitmap()->Canvas(); }

protected:
  void Paint() override;
  bool CanAutoSize(int& width, int& height) override;

private:
  void PictureChanged();

  TPicture m_picture;
};

}  // namespace vcl
