/*
 * Checks where and how GsImage puts its picture, both on the form and in bitmaps handed to it.
 * NewImage places an 80 x 60 control at (10, 10), so a picture's pixel is found 10 further right
 * and down on the form. A 40 x 30 picture leaves part of the control uncovered, which is how the
 * tests tell stretching from plain drawing.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "SkinTestForm.h"
#include "gui/widget/GsImage.h"

using namespace gs;
using namespace orvotest;

namespace {

constexpr COLORREF kPicture = RGB(250, 120, 10);

class GsImageTest : public SkinTestForm {
protected:
  GsImage* NewImage(vcl::TBitmap* picture) {
    auto* image = new GsImage(m_form);
    image->SetParent(m_form);
    image->SetBounds(10, 10, 80, 60);
    image->Picture()->SetBitmap(picture);
    return image;
  }
  // The image is read from the form's window. Repainting first makes the latest settings visible,
  // but also clears any pending update, so checks of the update region must come before this.
  COLORREF FormPixel(int x, int y) {
    m_form->Repaint();
    return WindowPixel(m_form->Handle(), x, y);
  }
};

// A 40 x 30 picture in a control of 80 x 60: which pictures are stretched to the control.
TEST_F(GsImageTest, StretchesOnlyWhatItCannotBlend) {
  struct Case {
    bool thirtyTwoBit;
    bool alphaChannel;
    bool stretched;
  } cases[] = {
      {true, true, false},
      {false, true, true},  // a 24-bit picture
      {true, false, true},  // alpha channel off
  };
  for (const Case& c : cases) {
    auto picture = SolidImage(40, 30, kPicture);
    if (!c.thirtyTwoBit) picture->SetPixelFormat(vcl::pf24bit);
    GsImage* image = NewImage(picture.get());
    image->SetAlphaChannel(c.alphaChannel);
    EXPECT_EQ(kPicture, FormPixel(10 + 20, 10 + 15));
    // (70, 50) is inside the control but beyond 40 x 30: it has the picture's colour only when
    // stretched, otherwise the form's own.
    EXPECT_EQ(c.stretched ? kPicture : ::GetSysColor(COLOR_BTNFACE), FormPixel(10 + 70, 10 + 50))
        << c.thirtyTwoBit << c.alphaChannel;
    // The next case uses the same place, where this image would still be drawn.
    delete image;
  }
}

TEST_F(GsImageTest, BlendsAtItsOpacityAndTakesThePicturesSizeWithAutoSize) {
  auto picture = SolidImage(40, 30, RGB(255, 255, 255));
  GsImage* image = NewImage(picture.get());
  image->SetAlphaValue(0);
  EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), FormPixel(20, 20));
  image->SetAlphaValue(255);
  EXPECT_EQ(RGB(255, 255, 255), FormPixel(20, 20));

  // Without AlphaBlend the opacity plays no part and a new value does not repaint.
  image->SetAlphaBlend(false);
  // Clears what SetAlphaBlend may have left to paint, so the check below sees SetAlphaValue alone.
  m_form->Repaint();
  image->SetAlphaValue(10);
  RECT dirty{};
  EXPECT_FALSE(::GetUpdateRect(m_form->Handle(), &dirty, FALSE));
  EXPECT_EQ(RGB(255, 255, 255), FormPixel(20, 20));

  image->SetAutoSize(true);
  EXPECT_EQ(40, image->Width());
  EXPECT_EQ(30, image->Height());
  image->Picture()->SetBitmap(SolidImage(12, 7, kPicture).get());
  EXPECT_EQ(12, image->Width());
  EXPECT_EQ(7, image->Height());
}

TEST_F(GsImageTest, ComposesAtItsPlaceAndCopiesIntoABitmap) {
  auto picture = SolidImage(40, 30, kPicture, 255);
  picture->ScanLine(0)[3] = 0;  // one transparent pixel
  // The colour goes to 0 along with the alpha: in a premultiplied blend, leftover colour would be
  // added to the background.
  picture->ScanLine(0)[0] = picture->ScanLine(0)[1] = picture->ScanLine(0)[2] = 0;
  GsImage* image = NewImage(picture.get());
  vcl::TBitmap surface;
  surface.Assign(m_background.get());
  image->ComposeInto(&surface, true);
  EXPECT_EQ(kPicture, PixelOf(surface, 10 + 5, 10 + 5));
  EXPECT_EQ(kBackground, PixelOf(surface, 10, 10));  // blended: the background shows through
  // x = 45 is past the 40 pixel wide picture, though within the control.
  EXPECT_EQ(kBackground, PixelOf(surface, 10 + 45, 10 + 5));

  vcl::TBitmap copy;
  copy.SetPixelFormat(vcl::pf32bit);
  copy.SetSize(80, 60);
  image->PaintToBitmap(&copy);
  EXPECT_EQ(80, copy.Width());  // not resized
  EXPECT_EQ(kPicture, PixelOf(copy, 5, 5));
  EXPECT_EQ(0, copy.ScanLine(0)[3]);  // an opaque copy carries the alpha byte as it is
}

}  // namespace
