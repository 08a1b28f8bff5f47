#include "gui/widget/MyProgressBar.h"

#include <algorithm>

#include "gui/graphics/BitmapBlend.h"
#include "gui/graphics/BitmapCopy.h"
#include "gui/graphics/ImageLoader.h"
#include "gui/widget/ImageResourcePath.h"
#include "gui/widget/PlainFace.h"

namespace gs {

MyProgressBar::MyProgressBar(vcl::TComponent* owner, int dpi) : GsCustomProgressBar_Temp(owner) {
  SetControlStyle(ControlStyle() | vcl::csOpaque);
  LoadSkin(dpi);
  SetAutoSize(true);
}

MyProgressBar::~MyProgressBar() = default;

void MyProgressBar::LoadSkin(int dpi) {
  const std::wstring folder = L"progress_bar\\";
  m_frame = ::MulDiv(1, dpi, 96);
  m_barBackground = std::make_unique<vcl::TBitmap>();
  LoadSkinPng(folder + L"progress_bg01.png", dpi, m_barBackground.get());
  Slices& normal = NormalSlices();
  std::unique_ptr<vcl::TBitmap>* places[] = {&normal.left, &normal.middle, &normal.right};
  const wchar_t* names[] = {L"bar_left.png", L"bar_medium.png", L"bar_right.png"};
  for (int i = 0; i < 3; ++i) {
    auto slice = std::make_unique<vcl::TBitmap>();
    LoadSkinPng(folder + names[i], dpi, slice.get());
    *places[i] = std::move(slice);
  }
  AdjustSize();
  Invalidate();
}

int MyProgressBar::TrackLength() { return (m_barBackground ? m_barBackground->Width() : 0) - 2 * m_frame; }

bool MyProgressBar::CanAutoSize(int& width, int& height) {
  height = m_barBackground ? m_barBackground->Height() : 10;
  if (width < 10) width = 10;
  return true;
}

namespace {

// Gives a kept working image the size and format asked, with a new image only when they differ.
void Prepare(vcl::TBitmap* bitmap, int width, int height, vcl::TPixelFormat format) {
  if (bitmap->PixelFormat() == format && bitmap->Width() == width && bitmap->Height() == height) return;
  bitmap->SetSize(0, 0);
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
}

}  // namespace

void MyProgressBar::SetPlainFace(bool plain) {
  if (plain == m_bPlainFace) return;
  m_bPlainFace = plain;
  Invalidate();
}

void MyProgressBar::PaintPlain(int width, int height) {
  Prepare(&m_bar, width, height, vcl::pf24bit);
  HDC dc = m_bar.Canvas()->Handle();
  if (dc == nullptr) return;
  const int f = m_frame;
  FillSolid(dc, RECT{0, 0, width, height}, SystemColor(COLOR_WINDOW));
  FrameSolid(dc, RECT{0, 0, width, height}, SystemColor(COLOR_WINDOWTEXT), f);
  // One pixel of the track's colour between the frame and the fill keeps both apart in any scheme.
  const int track = TrackLength() - 2 * f;
  const int length = TrackLength() > 0 ? ::MulDiv(FillLength(), track, TrackLength()) : 0;
  if (length > 0) FillSolid(dc, RECT{2 * f, 2 * f, 2 * f + length, height - 2 * f}, SystemColor(COLOR_HIGHLIGHT));
  ::GdiFlush();
  Canvas()->Draw(0, 0, &m_bar);
}

void MyProgressBar::Paint() {
  if (Width() == 0 || Height() == 0) return;
  vcl::TBitmap* background = m_barBackground.get();
  if (background == nullptr || background->Empty()) return;  // the bar's picture would be empty
  if (m_bPlainFace) {
    PaintPlain(background->Width(), background->Height());
    return;
  }
  const vcl::TRect whole{0, 0, background->Width(), background->Height()};
  if (background->PixelFormat() == vcl::pf32bit && InputBkgnd() != nullptr) {
    // The bar over the parent's background, straight alpha; the result is 24-bit, as the blend leaves
    // its target (kept 24-bit here so that it is not converted).
    Prepare(&m_bar, whole.Width(), whole.Height(), vcl::pf24bit);
    CopyBitmapToBitmap(&m_bar, whole, InputBkgnd(), vcl::TPoint{Left(), Top()});
    BlendWholeBitmap(&m_bar, background, 255);
  } else {
    m_bar.Assign(background);
  }
  DrawFill(&m_bar, FillLength());
  Canvas()->Draw(0, 0, &m_bar);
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
  if (length <= 0 || height <= 0) return;
  // The fill is put together in the first `length` columns of the kept image, every pixel of them
  // written anew.
  if (m_fill.Width() < length || m_fill.Height() != height || m_fill.PixelFormat() != vcl::pf32bit)
    Prepare(&m_fill, std::max(length, TrackLength()), height, vcl::pf32bit);
  CopyBitmapToBitmap(&m_fill, vcl::TRect{0, 0, left->Width(), height}, left, vcl::TPoint{0, 0});
  m_fill.Canvas()->StretchDraw(vcl::TRect{left->Width(), 0, length - right->Width(), height}, middle);
  CopyBitmapToBitmap(&m_fill, vcl::TRect{length - right->Width(), 0, length, height}, right, vcl::TPoint{0, 0});
  BlendBitmapClipped(bar, vcl::TRect{TrackStart(), m_frame, TrackStart() + length, m_frame + height}, &m_fill,
                     vcl::TPoint{0, 0}, 255);
}

}  // namespace gs
