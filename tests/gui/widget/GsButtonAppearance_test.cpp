#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "SkinTestForm.h"
#include "gui/graphics/ImageLoader.h"
#include "gui/widget/GsButtonAppearance.h"
#include "gui/widget/ImageResourcePath.h"

using namespace gs;
using orvotest::SolidImage;

namespace {

// Which image each state shows, for every combination of loaded images that matters.
TEST(GsButtonAppearance, EmptyStatesFallBackToHoveredThenRaised) {
  struct Case {
    const char* loaded;    // states with an image: R S H D F A
    const char* expected;  // the state whose image ImageFor gives, per state 0..5, then for state 7
  } cases[] = {
      {"RSHDFA", "RSHDFAR"}, {"R", "RRRRRRR"},
      {"RH", "RHHRHHR"},  // only Raised and Hovered: Hovered for Sunken, Focused, Active
      {"RD", "RRRDRRR"},     {"RSH", "RSHRHHR"},
      {"", "RRRRRRR"},  // nothing at all: the empty Raised image
  };
  const std::string states = "RSHDFA";
  for (const Case& c : cases) {
    GsButtonAppearance appearance(nullptr);
    for (char s : std::string(c.loaded)) {
      const int index = static_cast<int>(states.find(s));
      appearance.SetImage(index, SolidImage(10 + index, 10, RGB(1, 2, 3)).get());
    }
    for (int state = 0; state <= 6; ++state) {
      const int asked = state == 6 ? 7 : state;
      const int expectedIndex = static_cast<int>(states.find(c.expected[state]));
      EXPECT_EQ(appearance.Image(expectedIndex), appearance.ImageFor(asked))
          << "loaded " << c.loaded << ", state " << asked;
    }
  }
}

TEST(GsButtonAppearance, WritersFillTheirOwnSlotAndReportTheIndex) {
  std::vector<int> changes;
  GsButtonAppearance appearance([&](vcl::TObject*, int index) { changes.push_back(index); });
  vcl::TBitmap* active = appearance.Active();
  appearance.SetActive(SolidImage(8, 6, RGB(9, 9, 9)).get());
  EXPECT_EQ(active, appearance.Active());  // the same object, new content
  EXPECT_EQ(8, appearance.Active()->Width());
  EXPECT_TRUE(appearance.Focused()->Empty());
  ASSERT_GE(changes.size(), 2u);  // the image's own change reports, then the writer's
  for (int index : changes) EXPECT_EQ(bsActive, index);

  // Drawing on an image reports too.
  changes.clear();
  appearance.Raised()->SetSize(4, 4);
  EXPECT_EQ(std::vector<int>{bsRaised}, changes);

  GsButtonAppearance copy(nullptr);
  copy.Assign(&appearance);
  EXPECT_EQ(8, copy.Active()->Width());
  EXPECT_EQ(4, copy.Raised()->Width());
  EXPECT_TRUE(copy.Sunken()->Empty());
}

TEST(GsButtonAppearance, LoadSkipsEmptyNamesAndKeepsWhatAFailedFileLeaves) {
  std::vector<std::pair<std::wstring, std::wstring>> messages;
  ImageMessageHandler previous = SetImageMessageHandler(
      [&](const std::wstring& text, const std::wstring& caption) { messages.emplace_back(text, caption); });
  GsButtonAppearance appearance(nullptr);
  appearance.SetDisabled(SolidImage(5, 5, RGB(1, 1, 1)).get());
  const std::wstring folder = GetImageResourcePath() + L"button\\";
  appearance.Load(folder, L"n.png", L"", L"o.png", L"missing.png");
  SetImageMessageHandler(previous);

  EXPECT_EQ(124, appearance.Raised()->Width());
  EXPECT_EQ(30, appearance.Raised()->Height());
  EXPECT_EQ(vcl::pf32bit, appearance.Raised()->PixelFormat());
  EXPECT_TRUE(appearance.Sunken()->Empty());
  EXPECT_EQ(124, appearance.Hovered()->Width());
  EXPECT_EQ(5, appearance.Disabled()->Width());  // the failed load left it as it was
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(L"Can not load image " + folder + L"missing.png", messages[0].first);
}

}  // namespace
