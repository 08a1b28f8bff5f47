// Skinned controls give back every GDI object they make: hundreds of buttons, labels and progress bars,
// each shown, hovered, pressed and painted, leave the process's GDI object count where it was.

#include <gtest/gtest.h>

#include <windows.h>

#include "SkinTestForm.h"
#include "gui/graphics/ImageLoader.h"
#include "gui/widget/GsButton.h"
#include "gui/widget/GsImage.h"
#include "gui/widget/GsLabel.h"
#include "gui/widget/MyProgressBar.h"
#include "support/GdiObjectCount.h"

using namespace gs;
using namespace orvotest;

namespace {

class WidgetGdiObjects : public SkinTestForm {
protected:
  // One round: controls made, used and painted on the form, then destroyed.
  void Round(int count) {
    for (int i = 0; i < count; ++i) {
      auto* button = new GsButton(m_form);
      button->SetParent(m_form);
      button->SetLeft(10 + i % 5);
      button->SetTop(10);
      button->Appearance()->SetRaised(SolidImage(60, 20, RGB(200, 0, 0)).get());
      button->Appearance()->SetHovered(SolidImage(60, 20, RGB(0, 0, 200)).get());
      button->Font().SetName(L"Arial");
      button->Font().SetHeight(15);
      button->TextEffect()->Sunken()->SetOffsetX(1);
      button->TextEffect()->Hovered()->SetRadius(2);
      button->SetInputBkgnd(m_background.get());
      button->SetCaption(L"Install");
      ::SendMessageW(button->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
      button->Repaint();
      ::SendMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
      button->Repaint();
      ::SendMessageW(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));

      auto* label = new GsLabel(m_form);
      label->SetParent(m_form);
      label->SetLeft(10);
      label->SetTop(40);
      label->Font().SetName(L"Arial");
      label->SetTransparent(true);
      label->SetCaption(L"Destination folder:");
      label->Radiation()->SetRadius(i % 3);

      auto* image = new GsImage(m_form);
      image->SetParent(m_form);
      image->SetBounds(100, 40, 30, 20);
      image->Picture()->SetBitmap(SolidImage(30, 20, RGB(1, 2, 3), 128).get());

      auto* bar = new MyProgressBar(m_form);
      bar->SetParent(m_form);
      bar->SetBounds(10, 80, 200, 0);
      bar->SetInputBkgnd(m_background.get());
      bar->SetMax(100);
      bar->SetPosition(i % 100);
      m_form->Repaint();
      bar->Repaint();

      delete bar;
      delete image;
      delete label;
      delete button;
    }
  }
};

TEST_F(WidgetGdiObjects, ControlsGiveBackEveryGdiObject) {
  ImageMessageHandler previous = SetImageMessageHandler([](const std::wstring&, const std::wstring&) {});
  Round(5);  // first uses leave caches behind (fonts, the text painters' shared objects)
  const unsigned before = GdiObjectCount();
  ASSERT_GT(before, 0u);
  Round(200);
  const unsigned after = GdiObjectCount();
  SetImageMessageHandler(previous);
  EXPECT_EQ(before, after);
}

}  // namespace
