// Which of the skin's image sets an image is drawn from at a DPI, and at what size it comes out; the sets
// are the build's, beside this program (100 % in ImageResource, 125, 150 and 200 % in a folder each).
#include "gui/widget/ImageResourcePath.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "gui/graphics/ImageLoader.h"

namespace {

TEST(ImageResourcePath, EachDpiTakesItsSetTheNearestLargerOrTheLargestBelow) {
  ASSERT_TRUE(gs::StartImageDecoder());
  const std::wstring folder = gs::GetImageResourcePath();
  vcl::TBitmap normal;
  gs::LoadPng(folder + L"button\\n.png", &normal);
  ASSERT_FALSE(normal.Empty());
  struct Case {
    int dpi;
    const wchar_t* set;  // the folder below ImageResource; empty: the 100 % images
    int setPercent;
    int percent;  // the scale the image comes out at
  } cases[] = {
      {96, L"", 100, 100},       {120, L"125\\", 125, 125}, {144, L"150\\", 150, 150},
      {192, L"200\\", 200, 200}, {168, L"200\\", 200, 175},  // reduced from the nearest larger set
      {240, L"200\\", 200, 250},                             // no larger set: the largest, enlarged
      {72, L"", 100, 75},                                    // below 100 %: the 100 % images, reduced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const gs::SkinSource source = gs::SkinSourceFor(L"button\\n.png", c.dpi);
    EXPECT_EQ(folder + c.set + L"button\\n.png", source.file);
    EXPECT_EQ(c.setPercent, source.percent);
    vcl::TBitmap image;
    gs::LoadSkinPng(L"button\\n.png", c.dpi, &image);
    EXPECT_EQ(::MulDiv(normal.Width(), c.percent, 100), image.Width());
    EXPECT_EQ(::MulDiv(normal.Height(), c.percent, 100), image.Height());
  }
}

TEST(ImageResourcePath, AMissingImageIsReportedAndLeavesTheTargetEmpty) {
  std::wstring shown;
  const gs::ImageMessageHandler previous =
      gs::SetImageMessageHandler([&](const std::wstring& text, const std::wstring&) { shown = text; });
  for (int dpi : {96, 144, 168}) {
    SCOPED_TRACE(dpi);
    shown.clear();
    vcl::TBitmap image;
    gs::LoadSkinPng(L"button\\missing.png", dpi, &image);
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(L"Can not load " + gs::GetImageResourcePath() + L"button\\missing.png", shown);
  }
  gs::SetImageMessageHandler(previous);
}

}  // namespace
