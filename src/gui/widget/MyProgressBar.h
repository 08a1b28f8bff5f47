#pragma once
// The setup window's progress bar: the skin's empty bar with the fill drawn over it as left cap,
// stretched middle and right cap, the whole bar composed over the parent's background (InputBkgnd).
// The images come from "progress_bar\" in the skin folder. With the plain face (high contrast) the bar
// is drawn in the system's colours at the same size: a window-text frame around a window-coloured track,
// the fill in the highlight colour.

#include <array>
#include <memory>

#include "gui/widget/GsCustomProgressBar_Temp.h"
#include "vcl/Bitmap.h"

namespace gs {

class MyProgressBar : public GsCustomProgressBar_Temp {
public:
  // The three pieces of a fill.
  struct Slices {
    std::unique_ptr<vcl::TBitmap> left, middle, right;
  };

  // Loads the skin as it shows at dpi (a missing file is reported by the loader and leaves that part
  // empty) and sizes itself to it.
  explicit MyProgressBar(vcl::TComponent* owner, int dpi = 96);
  ~MyProgressBar() override;

  vcl::TBitmap* BarBackground() const { return m_barBackground.get(); }
  // The normal and the disabled set; this system leaves the disabled one empty.
  Slices& NormalSlices() { return m_slices[0]; }
  Slices& DisabledSlices() { return m_slices[1]; }

  // The skin's images for another DPI, and the height they give.
  void LoadSkin(int dpi);

  bool PlainFace() const { return m_bPlainFace; }
  void SetPlainFace(bool plain);

  // The background's inside: its width less the frame on each side (1 pixel at 96 dpi), from x = frame.
  int TrackLength() override;
  int TrackStart() override { return m_frame; }

protected:
  // The height of the background (10 without one); a width of at least 10.
  bool CanAutoSize(int& width, int& height) override;
  // In place of the frame pipeline: background, composed over InputBkgnd, then the fill.
  void Paint() override;

private:
  void DrawFill(vcl::TBitmap* bar, int length);
  void PaintPlain(int width, int height);

  std::unique_ptr<vcl::TBitmap> m_barBackground;
  int m_frame = 1;  // the background's frame around the fill, in pixels
  bool m_bPlainFace = false;
  std::array<Slices, 2> m_slices;
  // Working images of a paint, kept so that each paint writes into memory already in use (new memory is
  // costly to touch): the bar composed over the parent's background, and the fill. Nothing of one
  // paint's picture is reused by the next.
  vcl::TBitmap m_bar;
  vcl::TBitmap m_fill;
};

}  // namespace gs
