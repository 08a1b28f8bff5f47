// The main window's skin: the background that sets the window's size, the list's column captions, the
// progress bar, the buttons and the texts, each where the skin's images expect it.
#include <windows.h>

#include <string>
#include <vector>

#include "gui/graphics/ImageLoader.h"
#include "gui/widget/HighContrast.h"
#include "text/VersionIni.h"
#include "text/VnMultiLang.h"
#include "window/ContrastFace.h"
#include "window/ControlIds.h"
#include "window/Main.h"
#include "window/SkinFactory.h"

namespace {

// The stored layout's client size, taken when the background image cannot be loaded.
constexpr int kLayoutWidth = 556;
constexpr int kLayoutHeight = 538;

constexpr wchar_t kBackgroundFile[] = L"setup_back.png";

}  // namespace

void TMainForm::BuildSkinBackground() {
  // Without its image the window keeps the stored layout's size, on a plain face of the skin's colour.
  m_SkinImage = CreateSkinBackground(this, m_Drag, kBackgroundFile, kLayoutWidth, kLayoutHeight);
  DrawDestinationField(PixelsPerInch());
}

void TMainForm::DrawDestinationField(int dpi) {
  // The destination field becomes part of the background, and so of every control's InputBkgnd.
  vcl::TBitmap field;
  field.SetPixelFormat(vcl::pf32bit);
  gs::LoadSkinPng(L"progress_bar\\PG_bar02.png", dpi, &field);
  if (!field.Empty())
    m_SkinImage->Canvas()->Draw(::MulDiv(338, dpi, vcl::kDesignDpi), ::MulDiv(419, dpi, vcl::kDesignDpi), &field);
}

void TMainForm::DpiChanged(int dpi, const RECT& suggested) {
  if (m_SkinImage != nullptr) {
    // The images of the new DPI first: the controls that take their size from them are then scaled.
    LoadSkinBackground(m_SkinImage, kBackgroundFile, kLayoutWidth, kLayoutHeight, dpi);
    DrawDestinationField(dpi);
    const std::pair<gs::GsButton*, const std::vector<std::wstring>*> buttons[] = {
        {m_CloseButton, &CloseButtonImages()},     {m_MinimizeButton, &MinimizeButtonImages()},
        {m_ClearAllButton, &ActionButtonImages()}, {m_SelectAllButton, &ActionButtonImages()},
        {m_InstallButton, &ActionButtonImages()},  {m_LeaveButton, &ActionButtonImages()},
        {m_BrowseButton, &BrowseButtonImages()}};
    for (const auto& button : buttons) LoadSkinButtonImages(button.first, *button.second, dpi);
    SetupProgressBar->LoadSkin(dpi);
    // The skin's background gave the size; the plain face covers it.
    if (m_bPlainFace) DrawMainContrastFace(*m_SkinImage->Picture()->Bitmap(), dpi);
  }
  vcl::TForm::DpiChanged(dpi, suggested);
  if (m_SkinImage == nullptr) return;
  // The suggested size is the old one scaled, which may miss the new skin's by a rounding.
  SetClientSize(m_SkinImage->Width(), m_SkinImage->Height());
  FitStateColumn();
}

void TMainForm::SystemColorsChanged() {
  vcl::TForm::SystemColorsChanged();
  ApplyFace();
}

void TMainForm::ApplyFace() {
  if (m_SkinImage == nullptr) return;
  const bool plain = gs::HighContrastOn();
  const int dpi = PixelsPerInch();
  vcl::TBitmap* background = m_SkinImage->Picture()->Bitmap();
  if (!plain && !m_bPlainFace) {
    // The skin as it is; only a disabled text's gray may have changed.
    if (HandleAllocated()) ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    return;
  }
  if (plain) {
    DrawMainContrastFace(*background, dpi);  // also anew in the same face: the colours may have changed
  } else if (m_bPlainFace) {
    LoadSkinBackground(m_SkinImage, kBackgroundFile, kLayoutWidth, kLayoutHeight, dpi);
    DrawDestinationField(dpi);
  }
  m_bPlainFace = plain;
  gs::GsButton* const buttons[] = {m_CloseButton,   m_MinimizeButton, m_ClearAllButton, m_SelectAllButton,
                                   m_InstallButton, m_LeaveButton,    m_BrowseButton};
  for (gs::GsButton* button : buttons) {
    button->SetPlainFace(plain);
    button->Invalidate();
  }
  gs::GsLabel* const labels[] = {m_SelectAppLabel, m_DescriptionLabel, m_DestFolderLabel,  m_RequirementLabel,
                                 m_AvailableLabel, m_DestFolderValue,  m_RequirementValue, m_AvailableValue,
                                 m_VersionLabel,   m_PercentLabel};
  for (gs::GsLabel* label : labels) label->SetPlainFace(plain);
  m_StatusLabel->Font().SetColor(plain ? vcl::clWindowText : kSkinTextColor);
  SetupProgressBar->SetPlainFace(plain);
  SetupProgressBar->Invalidate();
  if (plain) {
    AppListView->SetColor(vcl::clWindow);
    AppListView->Font().SetColor(vcl::clWindowText);
    AppListView->SetHeaderColors(vcl::clBtnFace, vcl::clBtnText, vcl::clWindowText);
  } else {
    BuildListLook();
  }
  AppListView->RefreshColors();
  if (HandleAllocated()) ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TMainForm::SetColumnCaptions() {
  const wchar_t* const keys[] = {L"Application", L"State", L"Size", L"Package Version", L"Installed Version"};
  for (int i = 0; i < 5 && i < AppListView->ColumnCount(); ++i)
    AppListView->Column(i)->SetCaption(TranslateText(keys[i]));
}

void TMainForm::BuildListLook() {
  AppListView->SetBorderStyle(vcl::bsNone);
  AppListView->SetColor(kSkinListColor);
  AppListView->Font().SetColor(kSkinTextColor);
  AppListView->SetHeaderColors(kSkinListHeaderColor, kSkinTextColor, kSkinLineColor);
}

void TMainForm::BuildProgressBar() {
  SetupProgressBar = CreateSkinProgressBar(this, 20, 509, 352);
  SetupProgressBar->SetControlId(ctlid::kProgress);
  SetupProgressBar->SetInputBkgnd(m_SkinImage->Picture()->Bitmap());
  SetupProgressBar->SetMax(100);
  SetupProgressBar->SetMin(0);
  SetupProgressBar->SetPosition(0);
  SetupProgressBar->SetVisible(true);
  SetupProgressBar->BringToFront();
}

void TMainForm::BuildButtons() {
  vcl::TBitmap* background = m_SkinImage->Picture()->Bitmap();
  const auto& close = CloseButtonImages();
  const auto& minimize = MinimizeButtonImages();
  const auto& action = ActionButtonImages();
  const auto& browse = BrowseButtonImages();
  const std::wstring none;

  CreateSkinButton(this, background, m_CloseButton, 709, 4, close, none, TranslateText(L"Close"));
  m_CloseButton->SetControlId(ctlid::kClose);
  m_CloseButton->SetGlyph(gs::PlainGlyph::kClose);
  m_CloseButton->OnClick = [this](vcl::TObject*) { CloseWindow(); };

  CreateSkinButton(this, background, m_MinimizeButton, 677, 4, minimize, none, TranslateText(L"Minimize"));
  m_MinimizeButton->SetControlId(ctlid::kMinimize);
  m_MinimizeButton->SetGlyph(gs::PlainGlyph::kMinimize);
  m_MinimizeButton->OnClick = [this](vcl::TObject*) { ::ShowWindow(Handle(), SW_SHOWMINIMIZED); };

  const std::wstring clearAll = TranslateText(L"Clear All");
  CreateSkinButton(this, background, m_ClearAllButton, 42, 402, action, clearAll, clearAll);
  m_ClearAllButton->SetControlId(ctlid::kClearAll);
  m_ClearAllButton->OnClick = [this](vcl::TObject*) {
    UncheckAllApps();
    UpdateSelectionInfo();
  };

  const std::wstring selectAll = TranslateText(L"Select All");
  CreateSkinButton(this, background, m_SelectAllButton, 174, 402, action, selectAll, selectAll);
  m_SelectAllButton->SetControlId(ctlid::kSelectAll);
  m_SelectAllButton->OnClick = [this](vcl::TObject*) {
    CheckAllApps();
    UpdateSelectionInfo();
  };

  const std::wstring start = TranslateText(m_Switches.uninstall ? L"Uninstall"
                                           : m_Switches.repair  ? L"Repair"
                                                                : L"Install");
  CreateSkinButton(this, background, m_InstallButton, 473, 506, action, start, start);
  m_InstallButton->SetControlId(ctlid::kInstall);
  m_InstallButton->OnClick = [this](vcl::TObject*) { BeginRun(); };

  const std::wstring leave = TranslateText(L"Leave");
  CreateSkinButton(this, background, m_LeaveButton, 605, 506, action, leave, leave);
  m_LeaveButton->SetControlId(ctlid::kLeave);
  m_LeaveButton->OnClick = [this](vcl::TObject*) { CloseWindow(); };

  CreateSkinButton(this, background, m_BrowseButton, 659, 414, browse, none, TranslateText(L"DestFolder"));
  m_BrowseButton->SetControlId(ctlid::kBrowse);
  m_BrowseButton->SetGlyph(gs::PlainGlyph::kFolder);
  m_BrowseButton->OnClick = [this](vcl::TObject*) { BrowseDestFolder(); };

  // The keyboard's order: the list, then the buttons as a user reads the window; the title bar's buttons
  // have keys of their own (Escape, the system's Alt+F4 and minimise).
  vcl::TWinControl* const tabOrder[] = {AppListView,    m_ClearAllButton, m_SelectAllButton,
                                        m_BrowseButton, m_InstallButton,  m_LeaveButton};
  for (int i = 0; i < 6; ++i) {
    tabOrder[i]->SetTabStop(true);
    tabOrder[i]->SetTabOrder(i);
  }
}

void TMainForm::BuildLabels() {
  m_SelectAppLabel = CreateSkinLabel(this, TranslateText(L"Select the application:"));
  m_SelectAppLabel->SetControlId(ctlid::kSelectApp);
  m_SelectAppLabel->SetLeft(27);
  m_SelectAppLabel->SetTop(41);

  m_DescriptionLabel = CreateSkinLabel(this, TranslateText(m_Switches.uninstall ? L"UninstallDescription"
                                                           : m_Switches.repair  ? L"RepairDescription"
                                                                                : L"InstallDescription"));
  m_DescriptionLabel->SetControlId(ctlid::kDescription);
  m_DescriptionLabel->SetLeft(m_SelectAppLabel->Left());
  // 18, not 20, below the heading: two lines of the 15-pixel font then end 3 pixels above the list
  // instead of touching it.
  m_DescriptionLabel->SetTop(m_SelectAppLabel->Top() + 18);
  // Still auto-sized: the text wraps at this width and the height follows it.
  m_DescriptionLabel->SetWordWrap(true);
  m_DescriptionLabel->SetWidth(700);
  m_DescriptionLabel->SetHeight(80);

  m_DestFolderLabel = CreateSkinLabel(this, TranslateText(L"Destination folder:"));
  m_DestFolderLabel->SetControlId(ctlid::kDestFolderLabel);
  m_DestFolderLabel->SetLeft(339);
  m_DestFolderLabel->SetTop(403);

  m_RequirementLabel = CreateSkinLabel(this, TranslateText(L"Requirement space:"));
  m_RequirementLabel->SetControlId(ctlid::kRequirementLabel);
  m_RequirementLabel->SetLeft(339);
  m_RequirementLabel->SetTop(449);

  m_AvailableLabel = CreateSkinLabel(this, TranslateText(L"Available space:"));
  m_AvailableLabel->SetControlId(ctlid::kAvailableLabel);
  m_AvailableLabel->SetLeft(339);
  m_AvailableLabel->SetTop(470);

  // The folder is known once the engine exists, and the selection's first refresh shows it; the field's one
  // line is measured on a stand-in in the same font.
  m_DestFolderValue = CreateSkinLabel(this, L"C:\\");
  m_DestFolderValue->SetControlId(ctlid::kDestFolderValue);
  m_DestFolderValue->Font().SetColor(kSkinValueColor);
  m_DestFolderValue->SetLeft(m_DestFolderLabel->Left() + 7);
  m_DestFolderValue->SetTop(421);
  // Kept at the field's width (its one line's height measured above): a long folder is shortened in its
  // middle instead of running under the browse button.
  m_DestFolderValue->SetAutoSize(false);
  m_DestFolderValue->SetEllipsisPosition(vcl::epPathEllipsis);
  m_DestFolderValue->SetWidth(m_BrowseButton->Left() - m_DestFolderValue->Left() - 7);

  m_RequirementValue = CreateSkinLabel(this, L"0MB");
  m_RequirementValue->SetControlId(ctlid::kRequirementValue);
  m_RequirementValue->Font().SetColor(kSkinValueColor);
  m_RequirementValue->SetLeft(m_RequirementLabel->Left() + m_RequirementLabel->Width() + 100);
  m_RequirementValue->SetTop(m_RequirementLabel->Top());

  m_AvailableValue = CreateSkinLabel(this, L"123MB");
  m_AvailableValue->SetControlId(ctlid::kAvailableValue);
  m_AvailableValue->Font().SetColor(kSkinValueColor);
  m_AvailableValue->SetLeft(m_RequirementValue->Left());
  m_AvailableValue->SetTop(m_AvailableLabel->Top());

  m_VersionLabel = CreateSkinLabel(this, L"Ver. " + ReadVersionIni(L"common", L"version"));
  m_VersionLabel->SetControlId(ctlid::kVersion);
  m_VersionLabel->SetLeft(100);
  m_VersionLabel->SetTop(20);

  // A plain label, not from the factory. Measured one line high while empty, then kept 270 wide: a long
  // step ends in "..." instead of running under the space labels beside it.
  m_StatusLabel = new vcl::TCustomLabel(this);
  m_StatusLabel->SetParent(this);
  m_StatusLabel->SetControlId(ctlid::kStatus);
  m_StatusLabel->Font().SetColor(kSkinTextColor);
  m_StatusLabel->Font().SetHeight(15);
  m_StatusLabel->Font().SetName(L"Arial");
  m_StatusLabel->SetTransparent(true);
  m_StatusLabel->SetEllipsisPosition(vcl::epEndEllipsis);
  m_StatusLabel->SetLeft(m_ClearAllButton->Left());
  m_StatusLabel->SetTop(m_ClearAllButton->Top() + 50);
  m_StatusLabel->SetAutoSize(false);
  m_StatusLabel->SetWidth(270);

  m_PercentLabel = CreateSkinLabel(this, L"");
  m_PercentLabel->SetControlId(ctlid::kPercent);
  m_PercentLabel->Font().SetColor(kSkinValueColor);
  m_PercentLabel->SetLeft(SetupProgressBar->Left() + SetupProgressBar->Width() + 10);
  m_PercentLabel->SetTop(SetupProgressBar->Top() + 4);

  // The texts lie on the background: grabbing one drags the window as the background does.
  vcl::TControl* const texts[] = {m_SelectAppLabel, m_DescriptionLabel, m_DestFolderLabel,  m_RequirementLabel,
                                  m_AvailableLabel, m_DestFolderValue,  m_RequirementValue, m_AvailableValue,
                                  m_VersionLabel,   m_StatusLabel,      m_PercentLabel};
  for (vcl::TControl* text : texts) m_Drag.Attach(*text, *this);
}
