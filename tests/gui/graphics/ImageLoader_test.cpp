#include "gui/graphics/ImageLoader.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "support/PngWriter.h"
#include "support/TestUtil.h"

using namespace vcl;
using orvotest::Rgba;

namespace {

std::vector<int> Pixel(TBitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.ScanLine(y) + static_cast<ptrdiff_t>(x) * bitmap.BytesPerPixel();
  return std::vector<int>(p, p + bitmap.BytesPerPixel());
}

class ImageLoaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(gs::StartImageDecoder());
    m_previous = gs::SetImageMessageHandler([this](const std::wstring& text, const std::wstring& caption) {
      m_messages.push_back(caption + L": " + text);
    });
  }
  void TearDown() override { gs::SetImageMessageHandler(m_previous); }

  // A 3 x 2 picture: opaque red, half-transparent blue and a transparent pixel on top; green, white and a
  // quarter-opaque grey below.
  std::wstring WriteFixture(const std::string& name) {
    const std::vector<Rgba> pixels{{255, 0, 0, 255}, {0, 0, 255, 128},     {10, 20, 30, 0},
                                   {0, 255, 0, 255}, {255, 255, 255, 255}, {200, 200, 200, 64}};
    const std::string path = m_dir.Path() + name;
    EXPECT_TRUE(orvotest::WriteTextFile(path, orvotest::EncodePng(3, 2, pixels)));
    return m_dir.PathW() + std::wstring(name.begin(), name.end());
  }

  void ExpectFixture(TBitmap& bitmap) {
    ASSERT_EQ(3, bitmap.Width());
    ASSERT_EQ(2, bitmap.Height());
    EXPECT_EQ(pf32bit, bitmap.PixelFormat());
    // Blue, green, red, alpha, with the colours premultiplied.
    EXPECT_EQ((std::vector<int>{0, 0, 255, 255}), Pixel(bitmap, 0, 0));
    EXPECT_EQ((std::vector<int>{128, 0, 0, 128}), Pixel(bitmap, 1, 0));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), Pixel(bitmap, 2, 0));
    EXPECT_EQ((std::vector<int>{0, 255, 0, 255}), Pixel(bitmap, 0, 1));
    EXPECT_EQ((std::vector<int>{255, 255, 255, 255}), Pixel(bitmap, 1, 1));
    const std::vector<int> grey = Pixel(bitmap, 2, 1);
    EXPECT_EQ(64, grey[3]);
    EXPECT_NEAR(50, grey[0], 1);  // 200 x 64 / 255
  }

  orvotest::TempDir m_dir;
  std::vector<std::wstring> m_messages;
  gs::ImageMessageHandler m_previous;
};

TEST_F(ImageLoaderTest, LoadPngGivesAPremultipliedThirtyTwoBitBitmap) {
  const std::wstring path = WriteFixture("fixture.png");
  TBitmap bitmap;
  int changes = 0;
  bitmap.OnChange = [&](TObject*) { ++changes; };
  gs::LoadPng(path, &bitmap);
  ExpectFixture(bitmap);
  EXPECT_GE(changes, 1);
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(ImageLoaderTest, LoadImageFileReplacesThePicture) {
  const std::wstring path = WriteFixture("state.png");
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(9, 9);
  gs::LoadImageFile(path, &bitmap);
  ExpectFixture(bitmap);
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(ImageLoaderTest, LoadPngOfAMissingFileReportsItAndLeavesTheBitmapEmpty) {
  TBitmap bitmap;
  bitmap.SetSize(4, 4);
  const std::wstring path = m_dir.PathW() + L"missing.png";
  gs::LoadPng(path, &bitmap);
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(pf32bit, bitmap.PixelFormat());
  ASSERT_EQ(1u, m_messages.size());
  EXPECT_EQ(L"LoadPng: Can not load " + path, m_messages[0]);
}

// A file decoded ahead is taken by its first load (its name compared without case), even when the file has
// gone since; a second load, a file that failed ahead, and anything dropped decode and report as always.
TEST_F(ImageLoaderTest, PreloadedImagesAreTakenOnceAndFailuresStillReported) {
  const std::wstring kept = WriteFixture("kept.png");
  const std::wstring dropped = WriteFixture("dropped.png");
  const std::wstring other = WriteFixture("other.png");
  const std::wstring missing = m_dir.PathW() + L"missing.png";
  gs::PreloadPngs({kept, missing});
  TBitmap bitmap;
  gs::LoadPng(other, &bitmap);  // waits for the decoding ahead to end
  ASSERT_TRUE(::DeleteFileW(kept.c_str()));
  std::wstring upper = kept;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(::towupper(c));
  gs::LoadPng(upper, &bitmap);
  ExpectFixture(bitmap);
  EXPECT_TRUE(m_messages.empty());

  gs::LoadPng(kept, &bitmap);
  gs::LoadPng(missing, &bitmap);
  EXPECT_EQ((std::vector<std::wstring>{L"LoadPng: Can not load " + kept, L"LoadPng: Can not load " + missing}),
            m_messages);

  m_messages.clear();
  gs::PreloadPngs({dropped});
  gs::DropPreloadedPngs();
  ASSERT_TRUE(::DeleteFileW(dropped.c_str()));
  gs::LoadPng(dropped, &bitmap);
  EXPECT_EQ(1u, m_messages.size());
}

TEST_F(ImageLoaderTest, LoadImageFileOfAMissingOrBrokenFileReportsItAndKeepsThePicture) {
  const std::wstring good = WriteFixture("good.png");
  ASSERT_TRUE(orvotest::WriteTextFile(m_dir.Path() + "broken.png", "\x89PNG not really"));
  TBitmap bitmap;
  gs::LoadImageFile(good, &bitmap);
  HBITMAP before = bitmap.Handle();
  for (const std::wstring& path : {m_dir.PathW() + L"missing.png", m_dir.PathW() + L"broken.png"}) {
    gs::LoadImageFile(path, &bitmap);
    EXPECT_EQ(before, bitmap.Handle());
    ExpectFixture(bitmap);
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(L"LoadImage: Can not load image " + path, m_messages.back());
  }
  EXPECT_EQ(2u, m_messages.size());
}

TEST_F(ImageLoaderTest, LoadPngCutsAVeryLongMessage) {
  const std::wstring path = m_dir.PathW() + std::wstring(240, L'x') + L".png";
  TBitmap bitmap;
  gs::LoadPng(path, &bitmap);
  ASSERT_EQ(1u, m_messages.size());
  const std::wstring expected = (L"Can not load " + path).substr(0, 255);
  EXPECT_EQ(L"LoadPng: " + expected, m_messages[0]);
}

TEST_F(ImageLoaderTest, AReleasedDecoderDropsWhatWasDecodedAheadAndStartsAgainForTheNextLoad) {
  const std::wstring ahead = WriteFixture("ahead.png");
  const std::wstring later = WriteFixture("later.png");
  // Twice: a decoder started again after a release can be released and started once more.
  for (int round = 0; round < 2; ++round) {
    gs::PreloadPngs({ahead});
    gs::ReleaseImageDecoder();
    TBitmap png;
    gs::LoadPng(later, &png);
    ExpectFixture(png);
    TBitmap image;
    gs::LoadImageFile(later, &image);
    ExpectFixture(image);
    EXPECT_TRUE(m_messages.empty());
  }
  // Nothing decoded ahead outlived the release: the file itself is needed.
  ASSERT_TRUE(::DeleteFileW(ahead.c_str()));
  TBitmap bitmap;
  gs::LoadPng(ahead, &bitmap);
  EXPECT_EQ((std::vector<std::wstring>{L"LoadPng: Can not load " + ahead}), m_messages);
  gs::ReleaseImageDecoder();
  // The codecs' library went with it (nothing else in this program loads it).
  EXPECT_EQ(nullptr, ::GetModuleHandleW(L"windowscodecs.dll"));
}

// The skin is PNG alone: a file of another format the system's codecs know (here a 24-bit BMP, which they
// would read) is not decoded, whichever loader is asked, and its name says nothing.
TEST_F(ImageLoaderTest, AFileOfAnotherFormatThanPngIsRefused) {
  const std::string pixels{'\x00', '\x00', '\xff', '\x00', '\xff', '\x00', 0, 0,   // bottom row: red, green
                           '\xff', '\x00', '\x00', '\xff', '\xff', '\xff', 0, 0};  // top row: blue, white
  std::string file = "BM";
  auto put32 = [&file](uint32_t v) {
    for (int i = 0; i < 4; ++i) file += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&file](uint16_t v) {
    file += static_cast<char>(v & 0xFF);
    file += static_cast<char>(v >> 8);
  };
  put32(14 + 40 + static_cast<uint32_t>(pixels.size()));
  put32(0);
  put32(14 + 40);
  put32(40);  // the info header: 2 x 2, one plane, 24 bits, no compression
  put32(2);
  put32(2);
  put16(1);
  put16(24);
  for (int i = 0; i < 6; ++i) put32(i == 1 ? static_cast<uint32_t>(pixels.size()) : 0);
  file += pixels;
  for (const char* name : {"state.bmp", "state.png"}) {
    ASSERT_TRUE(orvotest::WriteTextFile(m_dir.Path() + name, file));
    const std::wstring path = m_dir.PathW() + std::wstring(name, name + std::strlen(name));
    TBitmap bitmap;
    gs::LoadPng(path, &bitmap);
    EXPECT_TRUE(bitmap.Empty()) << name;
    TBitmap kept;
    gs::LoadImageFile(WriteFixture("kept.png"), &kept);
    gs::LoadImageFile(path, &kept);
    EXPECT_EQ(3, kept.Width()) << name;
    EXPECT_EQ((std::vector<std::wstring>{L"LoadPng: Can not load " + path, L"LoadImage: Can not load image " + path}),
              m_messages)
        << name;
    m_messages.clear();
  }
}

// What no skin is: a file of no image format, and a picture with a side over 4096 pixels or over 8 M pixels
// (the skin's largest is 1502 x 1100; its pixels are never asked for). Each is reported and leaves the
// bitmap empty; a picture at the limits loads.
TEST_F(ImageLoaderTest, AFileOfNoImageOrOfAnOversizedPictureIsReported) {
  const struct {
    const char* name;
    int width, height;  // 0: no picture at all
    bool loads;
  } cases[] = {
      {"text.png", 0, 0, false},       {"wide.png", 4097, 1, false},  {"tall.png", 1, 4097, false},
      {"many.png", 2897, 2897, false}, {"widest.png", 4096, 1, true}, {"tallest.png", 1, 4096, true},
  };
  for (const auto& c : cases) {
    const std::string file = m_dir.Path() + c.name;
    const size_t count = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
    ASSERT_TRUE(orvotest::WriteTextFile(
        file, c.width == 0 ? std::string("Just some text, no picture.")
                           : orvotest::EncodePng(c.width, c.height, std::vector<Rgba>(count, Rgba{1, 2, 3, 255}))));
    const std::wstring path = m_dir.PathW() + std::wstring(c.name, c.name + std::strlen(c.name));
    TBitmap bitmap;
    gs::LoadPng(path, &bitmap);
    ::DeleteFileA(file.c_str());
    if (c.loads) {
      EXPECT_EQ(c.width, bitmap.Width()) << c.name;
      EXPECT_EQ(c.height, bitmap.Height()) << c.name;
      EXPECT_TRUE(m_messages.empty()) << c.name;
    } else {
      EXPECT_TRUE(bitmap.Empty()) << c.name;
      EXPECT_EQ((std::vector<std::wstring>{L"LoadPng: Can not load " + path}), m_messages) << c.name;
    }
    m_messages.clear();
  }
}

}  // namespace
