// The application list, the selection summary under it and the buttons that change the selection.
#include <windows.h>
// windows.h first
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/CommandLine.h"
#include "engine/DiskSpace.h"
#include "engine/RunPlan.h"
#include "engine/SetupManager.h"
#include "engine/InstallFolder.h"
#include "engine/SuiteKeys.h"
#include "gui/widget/GsButton.h"
#include "gui/widget/GsLabel.h"
#include "gui/widget/MyProgressBar.h"
#include "system/Assert.h"
#include "system/LogSink.h"
#include "system/ShellLibrary.h"
#include "system/TextConv.h"
#include "text/VnMultiLang.h"
#include "vcl/VclMessages.h"
#include "window/ListColumns.h"
#include "window/Main.h"

namespace {

using listcol::SubItemOf;

constexpr int kApplicationWidth = 260;
constexpr int kStateWidth = 80;
constexpr int kCellMargins = 12;  // what a report cell keeps beside its text before it cuts it

// General number format with up to 15 significant digits and the user's decimal separator.
std::wstring FloatToStr(double value) {
  wchar_t text[64];
  std::swprintf(text, 64, L"%.15g", value);
  wchar_t separator[8] = L".";
  ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
  std::wstring result = text;
  const size_t dot = result.find(L'.');
  if (dot != std::wstring::npos) result.replace(dot, 1, separator);
  return result;
}

}  // namespace

void TMainForm::FillAppList() {
  // The skin, already scaled to the window's DPI, was built first: the design's widths are scaled here.
  AppListView->Column(listcol::kApplication)->SetWidth(Scale(kApplicationWidth));
  AppListView->Column(listcol::kState)->SetWidth(Scale(kStateWidth));
  for (int i = listcol::kSize; i < AppListView->ColumnCount(); ++i) AppListView->Column(i)->SetWidth(Scale(100));

  const uint32_t count = m_SetupManager->GetAppCount();
  std::vector<AppId> apps;
  for (uint32_t i = 0; i < count; ++i) {
    const _ORVO_SUITE_APP_INFOW info = m_SetupManager->GetAppInfo(static_cast<int32_t>(i));
    apps.push_back(AppIdOf(info));
    vcl::TListItem* item = AppListView->AddItem();
    item->SetCaption(info.szDisplayName);
    for (int s = listcol::kState; s < listcol::kCount; ++s) item->AddSubItem(L"");
    const bool installed = info.szInstalledVersion[0] != L'\0';
    item->SetSubItem(SubItemOf(listcol::kState), TranslateText(installed ? L"Installed" : L"none"));
    item->SetSubItem(SubItemOf(listcol::kSize), FloatToStr(info.dSize));
    item->SetSubItem(SubItemOf(listcol::kPackageVersion), info.szVersion);
    item->SetSubItem(SubItemOf(listcol::kInstalledVersion), info.szInstalledVersion);
  }
  // The start's selection as check marks: the default ones (what is missing or older; none for an uninstall
  // in the window), every row, or exactly the /apps= names.
  const std::vector<AppId>& selection = m_Detected.selection;
  for (uint32_t i = 0; i < count; ++i) {
    const bool selected = std::find(selection.begin(), selection.end(), apps[i]) != selection.end();
    AppListView->Item(static_cast<int>(i))->SetChecked(selected);
  }
  m_RunDisplay->SetRows(apps);

  AppListView->OnChange = [this](vcl::TObject*, vcl::TListItem*) { UpdateSelectionInfo(); };

  if (m_Switches.repair) {
    // What a repair takes is decided by what is installed: its marks show that and stay.
    m_OldListWndProc = AppListView->WindowProc;
    AppListView->WindowProc = [this](vcl::TMessage& msg) { ListWndProc(msg); };
  }
  if (m_Switches.uninstall) {
    m_OldListWndProc = AppListView->WindowProc;
    AppListView->WindowProc = [this](vcl::TMessage& msg) { ListWndProc(msg); };
    vcl::TListColumn* column = AppListView->Column(listcol::kPackageVersion);
    column->SetWidth(0);
    column->SetMinWidth(0);
    column->SetMaxWidth(1);
  }
}

void TMainForm::FitStateColumn() {
  // Every text a row of this mode can show, in the list's font.
  const wchar_t* const keys[] = {L"none", L"Installed", L"Installing...", L"InstallFailed"};
  const wchar_t* const uninstallKeys[] = {L"Installed", L"Uninstalling", L"Uninstalled", L"UninstallFailed"};
  int needed = Scale(kStateWidth);
  for (const wchar_t* key : m_Switches.uninstall ? uninstallKeys : keys) {
    const std::wstring text = TranslateText(key);
    const int width = static_cast<int>(
        ::SendMessageW(AppListView->Handle(), LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
    if (width + Scale(kCellMargins) > needed) needed = width + Scale(kCellMargins);
  }
  // The application names leave room to spare.
  AppListView->Column(listcol::kApplication)->SetWidth(Scale(kApplicationWidth) - (needed - Scale(kStateWidth)));
  AppListView->Column(listcol::kState)->SetWidth(needed);
}

int TMainForm::CheckAllApps() {
  const int count = AppListView->ItemCount();
  for (int i = 0; i < count; ++i) AppListView->Item(i)->SetChecked(true);
  return count;
}

int TMainForm::UncheckAllApps() {
  const int count = AppListView->ItemCount();
  for (int i = 0; i < count; ++i) AppListView->Item(i)->SetChecked(false);
  return count;
}

void TMainForm::UpdateSelectionInfo() {
  ORVO_ASSERT(m_Switches.MayShow());
  if (m_DestFolderValue == nullptr) return;  // controls not built yet (the list is filled in the constructor)

  vcl::TControl* const buttons[] = {m_CloseButton,   m_MinimizeButton, m_ClearAllButton, m_SelectAllButton,
                                    m_InstallButton, m_LeaveButton,    m_BrowseButton};
  if (m_RunDisplay->State() != RunState::kIdle) {
    for (vcl::TControl* button : buttons) button->SetEnabled(false);
    AppListView->SetEnabled(false);
    return;
  }

  const std::string root = m_SetupManager->GetRootPath();
  m_DestFolderValue->SetCaption(ToWideString(root));
  m_DestFolderValue->SetWidth(m_BrowseButton->Left() - m_DestFolderValue->Left() - Scale(7));

  double required = m_SetupManager->GetKeystoneInfo().dSize;
  const int rows = AppListView->ItemCount();
  int checked = 0;
  for (int i = 0; i < rows; ++i) {
    if (!AppListView->Item(i)->Checked()) continue;
    ++checked;
    required += m_SetupManager->GetAppInfo(i).dSize;
  }
  // Room for any double: a description may claim an absurd size, and "%.1f" of 1e308 has 310 digits.
  wchar_t text[400];
  std::swprintf(text, 400, L"%.1f MB", required);
  m_RequirementValue->SetCaption(text);

  // The figure a run is checked against before it starts (CheckRunSpace).
  const std::optional<uint64_t> freeMb = FreeMbOf(root);
  std::swprintf(text, 400, L"%d MB", static_cast<int>(freeMb.value_or(0)));
  m_AvailableValue->SetCaption(text);

  for (vcl::TControl* button : buttons) button->SetEnabled(true);
  if (m_SetupManager->IsRootPathFixed()) m_BrowseButton->SetEnabled(false);
  if (checked == 0) m_InstallButton->SetEnabled(false);

  if (m_Switches.repair) {
    // The marks are the installed applications, the folder the recorded one; the central application alone
    // is still a repair.
    m_ClearAllButton->SetEnabled(false);
    m_SelectAllButton->SetEnabled(false);
    m_BrowseButton->SetEnabled(false);
    m_InstallButton->SetEnabled(true);
  }
  if (m_Switches.uninstall) {
    m_BrowseButton->SetEnabled(false);
    // An uninstall with an empty list still removes the central application.
    if (rows == 0) m_InstallButton->SetEnabled(true);
  }
}

void TMainForm::BrowseDestFolder() {
  BROWSEINFOA info = {};
  info.hwndOwner = Handle();
  info.lpszTitle = "Select the destination path: ";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  const auto browse = rook::ShellExport<decltype(&::SHBrowseForFolderA)>("SHBrowseForFolderA");
  const auto pathOf = rook::ShellExport<decltype(&::SHGetPathFromIDListA)>("SHGetPathFromIDListA");
  if (browse == nullptr || pathOf == nullptr) return;
  PIDLIST_ABSOLUTE item = browse(&info);
  if (item == nullptr) return;
  char path[MAX_PATH] = {};
  const BOOL ok = pathOf(item, path);
  ::CoTaskMemFree(item);
  if (!ok) return;  // a virtual folder has no path: nothing to install into
  std::string folder = path;
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  // Told now rather than at the start of the run: the suite's programs run as administrator from there.
  if (IsNetworkOrRemovable(folder)) {
    Popup(TranslateText(L"Error"),
          L"Orvo Suite 3 cannot be installed in " + ToWideString(folder) +
              L": choose a folder on a local fixed disk, not on a network or removable drive.",
          0);
    return;
  }
  folder += suite::kProductFolder;
  folder += '\\';
  m_SetupManager->SetRootPath(folder);
  UpdateSelectionInfo();
}

void TMainForm::ListWndProc(vcl::TMessage& msg) {
  if (m_Switches.repair && msg.Msg == vcl::CN_BASE + WM_NOTIFY && msg.LParam != 0 &&
      reinterpret_cast<const NMHDR*>(msg.LParam)->code == LVN_ITEMCHANGING) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(msg.LParam);
    if ((change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK)) {
      msg.Result = TRUE;  // the check mark stays as the repair's plan set it
      return;
    }
  }
  if (m_Switches.uninstall && msg.Msg == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(msg.LParam);
    switch (header->code) {
      case HDN_BEGINTRACKA:
      case HDN_BEGINTRACKW:
      case HDN_DIVIDERDBLCLICKA:
      case HDN_DIVIDERDBLCLICKW:
        msg.Result = 1;  // the hidden column must stay hidden
        return;
      default:
        break;
    }
  }
  m_OldListWndProc(msg);
}

RunRequest TMainForm::TakeRunRequest() {
  // The person's check marks, taken as the applications their rows show.
  RunRequest request;
  const std::vector<AppId>& rows = m_RunDisplay->Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (AppListView->Item(static_cast<int>(i))->Checked()) request.selected.push_back(rows[i]);
  }
  return request;
}
