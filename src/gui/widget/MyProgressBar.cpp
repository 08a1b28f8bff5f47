#include "gui/widget/MyProgressBar.h"

#include <algorithm>

#include "gui/graphics/BitmapBlend.h"
#include "gui/graphics/BitmapCopy.h"
#include "gui/graphics/ImageLoader.h"
#include "gui/widget/ImageResourcePath.h"

namespace gs {

MyProgressBar::MyProgressBar(vcl::TComponent* owner) : GsCustomProgressBar_Temp(owner) {
  SetControlStyle(ControlStyle() | vcl::csOpaque);
  LoadSkin();
  SetAutoSize(true);
}

MyProgressBar::~MyProgressBar() = default;

void MyProgressBar::LoadSkin() {
  const std::wstring folder = GetImageResourcePath() + L"progress_bar\\";
  m_barBackground = std::make_unique<vcl::TBitmap>();
  LoadPng(folder + L"progress_bg01.png", m_barBackground.get());
  Slices& normal = NormalSlices();
  std::unique_ptr<vcl::TBitmap>* places[] = {&normal.left, &normal.middle, &normal.right};
  const wchar_t* names[] = {L"bar_left.png", L"bar_medium.png", L"bar_right.png"};
  for (int i = 0; i < 3; ++i) {
    auto slice = std::make_unique<vcl::TBitmap>();
    LoadPng(folder + names[i], slice.get());
    *places[i] = std::move(slice);
  }
}

int MyProgressBar::TrackLength() { return m_barBackground ? m_barBackground->Width() - 2 : -2; }

bool MyProgressBar::CanAutoSize(int& width, int& height) {
  height = m_barBackground ? m_barBackground->Height() : 10;
  if (width < 10) width = 10;
  return true;
}

void MyProgressBar::Paint() {
  if (Width() == 0 || Height() == 0) return;
  vcl::TBitmap bar;
  bar.Assign(m_barBackground.get());
  if (bar.PixelFormat() == vcl::pf32bit && InputBkgnd() != nullptr) {
    // Straight-alpha composition over the parent's background; the bar becomes 24-bit.
    vcl::TBitmap under;
    under.SetPixelFormat(vcl::pf32bit);
    under.SetSize(bar.Width(), bar.Height());
    CopyBitmapToBitmap(&under, vcl::TRect{0, 0, under.Width(), under.Height()}, InputBkgnd(),
                       vcl::TPoint{Left(), Top()});
    BlendWholeBitmap(&under, &bar, 255);
    bar.Assign(&under);
  }
  DrawFill(&bar, FillLength());
  Canvas()->Draw(0, 0, &bar);
}

void MyProgressBar::DrawFill(vcl::TBitmap* bar, int length) {
  if (length == 0) return;
  Slices& disabled = DisabledSlices();
  const bool useDisabled = !Enabled() && disabled.left && !disabled.left->Empty();
  Slices& set = useDisabled ? disabled : NormalSlices();
  if (!set.left || !set.middle || !set.right) return;
  vcl::TBitmap* left = set.left.get();
  vcl::TBitmap* middle = set.middle.get();
  vcl::TBitmap* right = set.right.get();
  // Any fill shows at least both caps.
  length = std::max(length, left->Width() + right->Width());
  const int height = left->Height();
  vcl::TBitmap fill;
  fill.SetPixelFormat(vcl::pf32bit);
  fill.SetSize(length, height);
  CopyBitmapToBitmap(&fill, vcl::TRect{0, 0, left->Width(), height}, left, vcl::TPoint{0, 0});
  fill.Canvas()->StretchDraw(vcl::TRect{left->Width(), 0, length - right->Width(), height}, middle);
  CopyBitmapToBitmap(&fill, vcl::TRect{length - right->Width(), 0, length, height}, right, vcl::TPoint{0, 0});
  BlendBitmapClipped(bar, vcl::TRect{TrackStart(), 1, TrackStart() + length, 1 + height}, &fill, vcl::TPoint{0, 0},
                     255);
}

}  // namespace gs
