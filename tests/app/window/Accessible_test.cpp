// The setup program's windows as a screen reader finds them: through the standard accessibility interface
// (IAccessible, which UI Automation reads through its bridge), read from this process, another one than
// the program's. Wine 8 carries the interface between processes; where it could not, the first test says
// so and the texts are read in-process by tests/vcl/GraphicControls_test.cpp and
// tests/app/window/PopupMsg_test.cpp.
#include <gtest/gtest.h>
#include <windows.h>
// windows.h first
#include <oleacc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/SetupProgramTest.h"
#include "support/WindowProbe.h"
#include "support/XPointer.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

constexpr DWORD kRunMs = 60000;

class Accessible : public SetupProgramTest {
protected:
  // The main window, skipped with the reason when its object cannot be reached from here.
  HWND StartReadable() {
    SetupRun& run = StartWindow();
    HWND form = run.Main();
    if (form == nullptr) return nullptr;
    if (!AccessibleOfWindow(form).found) {
      ADD_FAILURE() << "the window's accessible object cannot be read from another process";
      return nullptr;
    }
    return form;
  }
};

bool Has(long state, long flag) { return (state & flag) != 0; }

TEST_F(Accessible, TheWindowsTextsButtonsAndProgressHaveRoleNameAndState) {
  MakePackage().AddStandardApps();
  HWND form = StartReadable();
  ASSERT_NE(nullptr, form);

  const AccessibleFacts window = AccessibleOfWindow(form);
  EXPECT_EQ(ROLE_SYSTEM_CLIENT, window.role);
  EXPECT_EQ(L"Orvo Suite 3 Setup", window.name);

  struct Text {
    int id;
    std::wstring name;  // empty: any text, but some
  };
  const Text texts[] = {
      {ctlid::kSelectApp, English(L"Select the application:")},
      {ctlid::kDescription, English(L"InstallDescription")},
      {ctlid::kDestFolderLabel, English(L"Destination folder:")},
      {ctlid::kRequirementLabel, English(L"Requirement space:")},
      {ctlid::kAvailableLabel, English(L"Available space:")},
      {ctlid::kDestFolderValue, L""},
      {ctlid::kRequirementValue, L""},
      {ctlid::kAvailableValue, L""},
      {ctlid::kVersion, L""},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.id);
    const AccessibleFacts facts = AccessibleOf(form, t.id);
    EXPECT_TRUE(facts.found);
    EXPECT_EQ(ROLE_SYSTEM_STATICTEXT, facts.role);
    if (t.name.empty())
      EXPECT_FALSE(facts.name.empty());
    else
      EXPECT_EQ(t.name, facts.name);
  }
  // Before a run the status and percentage are empty texts, but there.
  EXPECT_EQ(ROLE_SYSTEM_STATICTEXT, AccessibleOf(form, ctlid::kStatus).role);
  EXPECT_EQ(ROLE_SYSTEM_STATICTEXT, AccessibleOf(form, ctlid::kPercent).role);

  struct Button {
    int id;
    const wchar_t* nameKey;  // the caption, or the hint of a button without one
  };
  const Button buttons[] = {
      {ctlid::kClose, L"Close"},          {ctlid::kMinimize, L"Minimize"}, {ctlid::kClearAll, L"Clear All"},
      {ctlid::kSelectAll, L"Select All"}, {ctlid::kInstall, L"Install"},   {ctlid::kLeave, L"Leave"},
      {ctlid::kBrowse, L"DestFolder"},
  };
  for (const Button& b : buttons) {
    SCOPED_TRACE(Narrow(b.nameKey));
    const AccessibleFacts facts = AccessibleOf(form, b.id);
    EXPECT_EQ(ROLE_SYSTEM_PUSHBUTTON, facts.role);
    EXPECT_EQ(English(b.nameKey), facts.name);
    EXPECT_FALSE(Has(facts.state, STATE_SYSTEM_UNAVAILABLE));
    EXPECT_FALSE(Has(facts.state, STATE_SYSTEM_FOCUSED));
  }
  EXPECT_TRUE(Has(AccessibleOf(form, ctlid::kInstall).state, STATE_SYSTEM_FOCUSABLE));
  EXPECT_FALSE(Has(AccessibleOf(form, ctlid::kClose).state, STATE_SYSTEM_FOCUSABLE));

  const AccessibleFacts bar = AccessibleOf(form, ctlid::kProgress);
  EXPECT_EQ(ROLE_SYSTEM_PROGRESSBAR, bar.role);
  EXPECT_EQ(L"0 %", bar.value);

  // Every one of them is listed among the window's children.
  const std::vector<long> children = AccessibleChildIds(form);
  for (int id :
       {ctlid::kAppList, ctlid::kSelectApp, ctlid::kStatus, ctlid::kPercent, ctlid::kInstall, ctlid::kProgress})
    EXPECT_NE(children.end(), std::find(children.begin(), children.end(), id)) << id;

  // Disabled and focused as the window has them.
  ASSERT_TRUE(ClickAndWait(FindChildById(form, ctlid::kClearAll)));
  EXPECT_TRUE(Has(AccessibleOf(form, ctlid::kInstall).state, STATE_SYSTEM_UNAVAILABLE));
  XPointer keys;
  if (XPointer::Available()) {
    ASSERT_TRUE(keys.Key("Tab"));
    EXPECT_TRUE(WaitUntil([&] { return Has(AccessibleOf(form, ctlid::kClearAll).state, STATE_SYSTEM_FOCUSED); }));
  }
}

TEST_F(Accessible, TheProgressValueTheStatusAndThePopupReadDuringAndAfterARun) {
  MakeSuitePackage(300);
  HWND form = StartReadable();
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kInstall)));
  // The bar's value is the percentage the window shows.
  std::vector<std::wstring> values;
  HWND popup = nullptr;
  WaitUntil(
      [&] {
        const std::wstring value = AccessibleOf(form, ctlid::kProgress).value;
        if (!value.empty() && (values.empty() || values.back() != value)) values.push_back(value);
        popup = FindVisibleWindowOf(WindowProcessId(form), L"TMsgDlg");
        return popup != nullptr;
      },
      kRunMs);
  ASSERT_NE(nullptr, popup);
  ASSERT_TRUE(WaitUntil([&] { return AccessibleOfWindow(popup).name == L"Setup Finished"; }))
      << Narrow(AccessibleOfWindow(popup).name) << ": " << Narrow(AccessibleOf(popup, ctlid::kPopupMessage).name);
  EXPECT_EQ(L"100 %", AccessibleOf(form, ctlid::kProgress).value);
  EXPECT_EQ(L"100 %", AccessibleOf(form, ctlid::kPercent).name);
  EXPECT_EQ(L"Complete", AccessibleOf(form, ctlid::kStatus).name);
  for (const std::wstring& value : values) {
    // Four steps (the Keystone and three applications): the window's own percentages.
    EXPECT_TRUE(value == L"0 %" || value == L"25 %" || value == L"50 %" || value == L"75 %" || value == L"100 %")
        << Narrow(value);
  }

  EXPECT_EQ(ROLE_SYSTEM_DIALOG, AccessibleOfWindow(popup).role);
  const AccessibleFacts message = AccessibleOf(popup, ctlid::kPopupMessage);
  EXPECT_EQ(ROLE_SYSTEM_STATICTEXT, message.role);
  EXPECT_EQ(L"The selected applications have been installed.", message.name);
  EXPECT_EQ(ROLE_SYSTEM_PUSHBUTTON, AccessibleOf(popup, ctlid::kPopupOk).role);
  EXPECT_EQ(L"OK", AccessibleOf(popup, ctlid::kPopupOk).name);
  EXPECT_TRUE(Has(AccessibleOf(popup, ctlid::kPopupCancel).state, STATE_SYSTEM_INVISIBLE));
}

}  // namespace
