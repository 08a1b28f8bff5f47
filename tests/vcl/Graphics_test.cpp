/*
 * Checks colour translation and how TFont reports changes and hands over its GDI font, using the
 * real GetSysColor and GDI handles as the yardstick.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "support/AssertThrower.h"
#include "vcl/Bitmap.h"
#include "vcl/Graphics.h"

using namespace vcl;

namespace {

TEST(Graphics, SystemColoursAreLookedUp) {
  EXPECT_EQ(::GetSysColor(COLOR_GRAYTEXT), ColorToRGB(clGrayText));
  EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), ColorToRGB(clBtnFace));
  // A value that names no system colour comes back unchanged.
  EXPECT_EQ(static_cast<COLORREF>(0xBFFFFF), ColorToRGB(0xBFFFFF));
}

TEST(Font, SettersFireOnChangeOnlyWhenTheValueChanges) {
  TFont font;
  int changes = 0;
  font.OnChange = [&](TObject* sender) {
    EXPECT_EQ(&font, sender);
    ++changes;
  };
  font.SetName(L"Tahoma");
  font.SetHeight(-11);
  font.SetColor(clBlack);
  EXPECT_EQ(0, changes);  // the defaults
  font.SetName(L"Arial");
  font.SetHeight(15);
  font.SetColor(0xDEDEDE);
  EXPECT_EQ(3, changes);
  TFont other;
  other.Assign(font);
  EXPECT_EQ(L"Arial", other.Name());
  EXPECT_EQ(15, other.Height());
  EXPECT_EQ(0xDEDEDE, other.Color());
  // Both fonts hold equal values by now, so the step from 3 to 4 comes from the assignment itself,
  // not from a changed property.
  font.Assign(&other);
  EXPECT_EQ(4, changes);  // an assignment always reports
}

TEST(Font, ReplacesItsHandleOnlyAfterTheListenersHaveLetGo) {
  TFont font;
  HFONT first = font.Handle();
  EXPECT_EQ(first, font.Handle());
  font.SetColor(clWhite);
  EXPECT_EQ(first, font.Handle());  // colour is no part of the GDI font
  bool aliveDuringChange = false;
  // The old handle has to be examined inside the callback, because by the time SetHeight returns
  // it is gone. A listener may still be using it at this point.
  font.OnChange = [&](TObject*) { aliveDuringChange = ::GetObjectType(first) == OBJ_FONT; };
  font.SetHeight(30);
  EXPECT_TRUE(aliveDuringChange);
  // GetObjectType returns 0 for a handle that no longer names a GDI object.
  EXPECT_EQ(0u, ::GetObjectType(first));
  LOGFONTW logFont{};
  ::GetObjectW(font.Handle(), sizeof(logFont), &logFont);
  EXPECT_EQ(30, logFont.lfHeight);
  EXPECT_STREQ(L"Tahoma", logFont.lfFaceName);
}

TEST(Font, AssigningSomethingElseIsAProgrammingError) {
  TFont font;
  TBitmap bitmap;
  EXPECT_ORVO_ASSERT(font.Assign(&bitmap), "Assign between unrelated classes");
}

}  // namespace
