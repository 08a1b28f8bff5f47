// The glow pass alone, in its literal and fast forms (scripts/benchmark.sh glow). Prints on stdout:
//   glow.speedup.r2 X, glow.speedup.r4 X, glow.speedup.r8 X   literal time over fast time (medians) of the
//       glow pass (grey levels, strengths, the glow layer written) over a 700 x 80 white-on-black caption
//       mask in Arial 15 px, spread 0, opacity 255
//   glow.identical yes|no   both forms over 200 random masks, every radius 0 to 16, spreads 0, 128, 255:
//       the strengths and the glow layers
// and the times behind the ratios on stderr. Figures only: nothing here passes or fails.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "gui/Painter/filter/Glow.h"
#include "gui/Painter/filter/OuterGlowFilterFactory.h"
#include "gui/graphics/BitmapView.h"
#include "vcl/Bitmap.h"

namespace {

constexpr wchar_t kCaption[] =
    L"Setup will install the checked applications of the suite one after another. Uncheck what you do not "
    L"want, choose the destination folder and press Install. Applications that are already installed are "
    L"updated when the package holds a newer version; the others keep their settings. Close every program "
    L"of the suite before you go on: Setup asks to close those that are still running.";

// Draws the caption white on black, so that a mask pixel's colour bytes tell how much of it the
// glyphs cover.
void MakeCaptionMask(vcl::TBitmap& mask) {
  mask.SetPixelFormat(vcl::pf32bit);
  mask.SetSize(700, 80);
  vcl::TCanvas* canvas = mask.Canvas();
  canvas->Font().SetName(L"Arial");
  canvas->Font().SetHeight(15);
  canvas->Font().SetColor(vcl::clWhite);
  canvas->Brush().SetColor(vcl::clBlack);
  canvas->FillRect(vcl::TRect{0, 0, 700, 80});
  // DrawTextW works with what the device context holds, so the canvas gets its font and text
  // colour before the handle is taken.
  HDC dc = canvas->Handle();
  ::SetBkMode(dc, TRANSPARENT);
  // DT_WORDBREAK wraps the caption at 700 pixels, and without DT_NOCLIP whatever falls below 80
  // pixels is cut off.
  RECT r{0, 0, 700, 80};
  ::DrawTextW(dc, kCaption, -1, &r, DT_LEFT | DT_TOP | DT_WORDBREAK);
}

// Takes the times by value, because sorting reorders them. The list must not be empty; with an odd
// count the result is the middle sample, index 7 of 15 or index 30 of 61.
double MedianMs(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Times the glow pass on a private copy of the mask, which must have 4 bytes per pixel. runs must
// be at least 1, or there is no median to take.
double TimeGlow(const gs::PixelView& mask, int radius, gs::GlowForm form, int runs) {
  const gs::PixelRect rect{0, 0, mask.width, mask.height};
  // The copy's rows are packed without gaps: 700 pixels give 2800 bytes a row, 224000 bytes for 80
  // rows.
  const size_t rowBytes = static_cast<size_t>(mask.width) * 4;
  std::vector<uint8_t> work(rowBytes * static_cast<size_t>(mask.height));
  gs::PixelView layer{work.data(), static_cast<ptrdiff_t>(rowBytes), mask.width, mask.height, 4};
  // The glow pass overwrites the layer it reads, so the mask is restored before each pass, outside
  // the timed span. Copying goes row by row because the mask's stride may differ from the packed
  // one.
  auto freshLayer = [&] {
    for (int y = 0; y < mask.height; ++y) std::copy(mask.Row(y), mask.Row(y) + rowBytes, layer.Row(y));
  };
  // One factory serves all the passes; a new one for each pass would put building the kernel into
  // every sample.
  gs::OuterGlowFilterFactory factory;
  std::vector<double> times;
  for (int i = -1; i < runs; ++i) {  // the first pass builds the kernel and is not counted
    freshLayer();
    const auto start = std::chrono::steady_clock::now();
    gs::ApplyGlowPixels(layer, rect, factory, radius, 0, 255, true, 191, 255, 255, form);
    const auto end = std::chrono::steady_clock::now();
    if (i >= 0) times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  return MedianMs(times);
}

// Half of them like text without smoothing (blocks of 255 on 0), half grey levels with zeros between.
std::vector<uint8_t> RandomMask(std::mt19937& random, int width, int height) {
  // Everything starts at zero and only bytes 0 to 2 of a pixel are written later, so the fourth
  // byte stays 0.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  auto at = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4]; };
  if (random() % 2 == 0) {
    const int blocks = 1 + static_cast<int>(random() % 12);
    for (int b = 0; b < blocks; ++b) {
      // A block starts inside the mask and is cut at its edges: with width 10, x0 = 8 and w = 4
      // only columns 8 and 9 are filled.
      const int x0 = static_cast<int>(random() % static_cast<unsigned>(width));
      const int y0 = static_cast<int>(random() % static_cast<unsigned>(height));
      const int w = 1 + static_cast<int>(random() % 4);
      const int h = 1 + static_cast<int>(random() % 6);
      for (int y = y0; y < std::min(height, y0 + h); ++y)
        for (int x = x0; x < std::min(width, x0 + w); ++x) at(x, y)[0] = at(x, y)[1] = at(x, y)[2] = 255;
    }
  } else {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // About two pixels in three stay zero. The three channels of the others are drawn
        // separately, so they may differ from each other.
        if (random() % 3 != 0) continue;
        for (int c = 0; c < 3; ++c) at(x, y)[c] = static_cast<uint8_t>(random());
      }
  }
  return pixels;
}

// The fixed seed gives the same masks on every run, so a reported mask number can be reproduced.
// That holds only while the order and number of draws stay as they are. Up to 200 x 17 x 3 = 10200
// combinations are compared, and the first difference ends the search.
bool BothFormsAgree() {
  std::mt19937 random(1103);
  // Each form keeps its own factory, so a kernel cached for one form is not handed to the other.
  gs::OuterGlowFilterFactory literalFactory;
  gs::OuterGlowFilterFactory fastFactory;
  for (int mask = 0; mask < 200; ++mask) {
    // Masks go down to 1 x 1, far smaller than the largest radius, so the handling of the borders
    // is compared too.
    const int width = 1 + static_cast<int>(random() % 48);
    const int height = 1 + static_cast<int>(random() % 32);
    std::vector<uint8_t> pixels = RandomMask(random, width, height);
    gs::PixelView view;
    view.row0 = pixels.data();
    view.stride = static_cast<ptrdiff_t>(width) * 4;
    view.width = width;
    view.height = height;
    view.bytesPerPixel = 4;
    const gs::PixelRect rect{0, 0, width, height};
    // Masks 0, 4, 8 and so on use full opacity; the others take the low byte of a draw, which may
    // be 0.
    const uint8_t opacity = mask % 4 == 0 ? 255 : static_cast<uint8_t>(random());
    for (int radius = 0; radius <= 16; ++radius) {
      for (int spread : {0, 128, 255}) {
        const gs::IntGrid literal = gs::GlowStrengths(view, rect, literalFactory, radius, static_cast<uint8_t>(spread),
                                                      opacity, gs::GlowForm::Literal);
        const gs::IntGrid fast = gs::GlowStrengths(view, rect, fastFactory, radius, static_cast<uint8_t>(spread),
                                                   opacity, gs::GlowForm::Fast);
        // Each form writes into its own copy, so pixels remains the unchanged mask for the next
        // spread and radius.
        std::vector<uint8_t> literalLayer = pixels;
        std::vector<uint8_t> fastLayer = pixels;
        gs::PixelView literalView = view;
        literalView.row0 = literalLayer.data();
        gs::PixelView fastView = view;
        fastView.row0 = fastLayer.data();
        // Even radii write premultiplied colour and odd radii straight colour, which covers both
        // without doubling the work.
        const bool premultiplied = radius % 2 == 0;
        gs::ApplyGlowPixels(literalView, rect, literalFactory, radius, static_cast<uint8_t>(spread), opacity,
                            premultiplied, 191, 255, 255, gs::GlowForm::Literal);
        gs::ApplyGlowPixels(fastView, rect, fastFactory, radius, static_cast<uint8_t>(spread), opacity, premultiplied,
                            191, 255, 255, gs::GlowForm::Fast);
        // The strengths are compared as well as the layers, because a difference in strength can
        // vanish when it is rounded into bytes.
        if (literal != fast || literalLayer != fastLayer) {
          std::fprintf(stderr, "mask %d (%d x %d), radius %d, spread %d, opacity %d: the forms differ\n", mask, width,
                       height, radius, spread, opacity);
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

int main() {
  vcl::TBitmap mask;
  MakeCaptionMask(mask);
  // The view points into the bitmap's pixels, so mask must stay alive and keep its size while the
  // view is used.
  const gs::PixelView view = gs::ViewOf(&mask);
  for (int radius : {2, 4, 8}) {
    const double literal = TimeGlow(view, radius, gs::GlowForm::Literal, 15);
    const double fast = TimeGlow(view, radius, gs::GlowForm::Fast, 61);
    std::fprintf(stderr, "radius %d: literal %.3f ms, fast %.3f ms (medians)\n", radius, literal, fast);
    // The ratio is above 1 when the fast form wins: 6 ms against 2 ms prints 3.0. Flushing after
    // each radius puts the finished figures out before the next, longer step.
    std::printf("glow.speedup.r%d %.1f\n", radius, literal / fast);
    std::fflush(stdout);
  }
  std::printf("glow.identical %s\n", BothFormsAgree() ? "yes" : "no");
  return 0;
}
