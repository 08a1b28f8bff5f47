// The main window's controls in their plain form: the kinds, places and texts the workflow relies on.
#include <windows.h>

#include "engine/SetupManager.h"
#include "system/TextConv.h"
#include "text/VersionIni.h"
#include "text/VnMultiLang.h"
#include "window/ControlIds.h"
#include "window/Main.h"

namespace {

// The fixed coordinates below must fit in this area: the close button ends at 709 + 26 = 735 of
// 740, and the bottom buttons at 506 + 30 = 536 of 552.
constexpr int kClientWidth = 740;
constexpr int kClientHeight = 552;

vcl::TButton* MakeButton(TMainForm* form, int id, int left, int top, int width, int height, const std::wstring& caption,
                         const std::wstring& hint, vcl::TNotifyEvent onClick) {
  auto* button = new vcl::TButton(form);
  button->SetParent(form);
  button->SetControlId(id);
  button->SetBounds(left, top, width, height);
  button->SetCaption(caption);
  button->SetHint(hint);
  button->SetShowHint(true);
  button->OnClick = std::move(onClick);
  button->SetVisible(true);
  return button;
}

// The label sizes itself to its text, so a caller can read Width() straight away to place a
// neighbour. Callers that need a fixed field turn auto-sizing off afterwards and then set the
// width. Several captions share id 0, so that id cannot tell them apart.
vcl::TLabel* MakeLabel(TMainForm* form, int id, const std::wstring& text, int left, int top) {
  auto* label = new vcl::TLabel(form);
  label->SetParent(form);
  label->SetControlId(id);
  label->SetTransparent(true);
  label->SetWordWrap(false);
  label->SetAutoSize(true);
  label->SetCaption(text);
  label->SetLeft(left);
  label->SetTop(top);
  label->SetVisible(true);
  return label;
}

}  // namespace

void TMainForm::SetColumnCaptions() {
  const wchar_t* const keys[] = {L"Application", L"State", L"Size", L"Package Version", L"Installed Version"};
  // The position in the key table is the column index, so the two orders must match. The second
  // bound keeps a list with fewer than five columns from being indexed past its end.
  for (int i = 0; i < 5 && i < AppListView->ColumnCount(); ++i)
    AppListView->Column(i)->SetCaption(TranslateText(keys[i]));
}

// Needs AppListView and m_SetupManager to exist already. The order inside matters too: the
// progress bar and buttons come before the labels, because several labels take their position or
// width from them.
void TMainForm::BuildControls() {
  SetClientSize(kClientWidth, kClientHeight);
  // Centres the outer window, so it follows SetClientSize, which settles Width() and Height(). A
  // window 740 wide on a screen 1920 wide gets left = (1920 - 740) / 2 = 590.
  SetBounds((vcl::ScreenWidth() - Width()) / 2, (vcl::ScreenHeight() - Height()) / 2, Width(), Height());

  SetColumnCaptions();

  SetupProgressBar = new vcl::TProgressBar(this);
  SetupProgressBar->SetParent(this);
  SetupProgressBar->SetControlId(ctlid::kProgress);
  SetupProgressBar->SetBounds(20, 509, 352, 18);
  // The range is 0 to 100, so positions are percentages.
  SetupProgressBar->SetMax(100);
  SetupProgressBar->SetMin(0);
  SetupProgressBar->SetPosition(0);
  SetupProgressBar->SetVisible(true);

  // Close and minimise carry their symbols as captions until the skin's images replace them.
  m_CloseButton = MakeButton(this, ctlid::kClose, 709, 4, 26, 22, L"\u00D7", TranslateText(L"Close"),
                             [this](vcl::TObject*) { CloseWindow(); });
  m_MinimizeButton = MakeButton(this, ctlid::kMinimize, 677, 4, 26, 22, L"_", TranslateText(L"Minimize"),
                                [this](vcl::TObject*) { ::ShowWindow(Handle(), SW_SHOWMINIMIZED); });
  m_ClearAllButton = MakeButton(this, ctlid::kClearAll, 42, 402, 120, 30, TranslateText(L"Clear All"),
                                TranslateText(L"Clear All"), [this](vcl::TObject*) {
                                  UncheckAllApps();
                                  // Changing the marks is not enough: this refresh recomputes the
                                  // required space and disables the install button when no row is
                                  // checked, except for an uninstall whose list is empty.
                                  UpdateSelectionInfo();
                                });
  m_SelectAllButton = MakeButton(this, ctlid::kSelectAll, 174, 402, 120, 30, TranslateText(L"Select All"),
                                 TranslateText(L"Select All"), [this](vcl::TObject*) {
                                   CheckAllApps();
                                   UpdateSelectionInfo();
                                 });
  const std::wstring start = TranslateText(m_bUninstallMode ? L"Uninstall" : L"Install");
  m_InstallButton = MakeButton(this, ctlid::kInstall, 473, 506, 120, 30, start, start, [this](vcl::TObject*) {
    m_bRunning = true;
    UpdateSelectionInfo();
    StartRun();
  });
  m_LeaveButton = MakeButton(this, ctlid::kLeave, 605, 506, 120, 30, TranslateText(L"Leave"), TranslateText(L"Leave"),
                             [this](vcl::TObject*) { CloseWindow(); });
  // No refresh is needed here, since BrowseDestFolder does its own after it has accepted a folder.
  m_BrowseButton = MakeButton(this, ctlid::kBrowse, 659, 414, 60, 24, L"...", TranslateText(L"DestFolder"),
                              [this](vcl::TObject*) { BrowseDestFolder(); });

  m_SelectAppLabel = MakeLabel(this, 0, TranslateText(L"Select the application:"), 27, 41);
  m_DescriptionLabel = MakeLabel(this, ctlid::kDescription,
                                 TranslateText(m_bUninstallMode ? L"UninstallDescription" : L"InstallDescription"),
                                 m_SelectAppLabel->Left(), m_SelectAppLabel->Top() + 20);
  // Wrapping at 700 from left 27 ends the text at 727, inside the 740 of the client area.
  m_DescriptionLabel->SetWordWrap(true);
  m_DescriptionLabel->SetWidth(700);
  m_DescriptionLabel->SetHeight(80);
  m_DestFolderLabel = MakeLabel(this, 0, TranslateText(L"Destination folder:"), 339, 403);
  m_RequirementLabel = MakeLabel(this, 0, TranslateText(L"Requirement space:"), 339, 449);
  m_AvailableLabel = MakeLabel(this, 0, TranslateText(L"Available space:"), 339, 470);
  // UpdateSelectionInfo takes a null m_DestFolderValue to mean that the controls are not built,
  // and returns early. From this assignment on it goes ahead and uses the buttons and the value
  // labels.
  m_DestFolderValue = MakeLabel(this, ctlid::kDestFolderValue, ToWideString(m_SetupManager->GetRootPath()),
                                m_DestFolderLabel->Left() + 7, 421);
  m_DestFolderValue->SetAutoSize(false);
  m_DestFolderValue->SetEndEllipsis(true);
  // Stops the field 7 short of the browse button: 659 - 346 - 7 = 306. A longer path ends in an
  // ellipsis. UpdateSelectionInfo repeats this sum, so change both together.
  m_DestFolderValue->SetWidth(m_BrowseButton->Left() - m_DestFolderValue->Left() - 7);
  // Placed from the caption's measured width, so a longer translation pushes the value to the
  // right; the available space below takes the same left edge. Both texts are placeholders until
  // UpdateSelectionInfo writes the real figures.
  m_RequirementValue =
      MakeLabel(this, ctlid::kRequirementValue, L"0MB", m_RequirementLabel->Left() + m_RequirementLabel->Width() + 100,
                m_RequirementLabel->Top());
  m_AvailableValue =
      MakeLabel(this, ctlid::kAvailableValue, L"123MB", m_RequirementValue->Left(), m_AvailableLabel->Top());
  m_VersionLabel = MakeLabel(this, ctlid::kVersion, L"Ver. " + ReadVersionIni(L"common", L"version"), 100, 20);
  m_StatusLabel = MakeLabel(this, ctlid::kStatus, L"", m_ClearAllButton->Left(), m_ClearAllButton->Top() + 50);
  // The label starts empty, so its size is fixed here instead of following the text. From left 42
  // a width of 270 ends at 312, clear of the space captions at 339.
  m_StatusLabel->SetAutoSize(false);
  m_StatusLabel->SetEndEllipsis(true);
  m_StatusLabel->SetWidth(270);
  m_StatusLabel->SetHeight(18);
  // Starts 10 to the right of the bar: 20 + 352 + 10 = 382. Its fixed width of 60 ends at 442,
  // before the install button at 473.
  m_PercentLabel = MakeLabel(this, ctlid::kPercent, L"", SetupProgressBar->Left() + SetupProgressBar->Width() + 10,
                             SetupProgressBar->Top() + 4);
  m_PercentLabel->SetAutoSize(false);
  m_PercentLabel->SetWidth(60);
  m_PercentLabel->SetHeight(18);
}
