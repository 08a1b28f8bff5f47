#include "window/PopupMsg.h"

#include <windows.h>

#include "system/TextConv.h"
#include "text/VnMultiLang.h"
#include "window/ControlIds.h"

TMsgDlg* MsgDlg = nullptr;

namespace {

constexpr int kClientWidth = 380;
constexpr int kClientHeight = 200;
constexpr int kFirstButtonLeft = 113;
constexpr int kSecondButtonLeft = 245;
constexpr int kButtonTop = 156;

}  // namespace

TMsgDlg::TMsgDlg(vcl::TComponent* owner) : vcl::TForm(owner, L"TMsgDlg") {
  SetCaption(L"MsgDlg");
  SetClientSize(kClientWidth, kClientHeight);
  // Asking for the handle creates the window here, so the main window must exist already.
  ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetBounds((vcl::ScreenWidth() - Width()) / 2, (vcl::ScreenHeight() - Height()) / 2, Width(), Height());
  m_Drag.Attach(*this, *this);
  BuildPopupButtons();
  BuildPopupLabels();
}

TMsgDlg::~TMsgDlg() {
  delete m_CloseButton;
  m_CloseButton = nullptr;
  delete m_OkButton;
  m_OkButton = nullptr;
  delete m_CancelButton;
  m_CancelButton = nullptr;
  delete m_TitleLabel;
  m_TitleLabel = nullptr;
  delete m_MessageLabel;
  m_MessageLabel = nullptr;
}

void TMsgDlg::CreateParams(vcl::TCreateParams& params) {
  vcl::TForm::CreateParams(params);
  params.Style |= WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  params.ExStyle |= WS_EX_TOOLWINDOW;  // no task-bar button of its own
  if (vcl::Application->MainForm() != nullptr) params.WndParent = vcl::Application->MainForm()->Handle();
}

void TMsgDlg::BuildPopupButtons() {
  auto make = [this](int id, int left, const std::wstring& caption, const std::wstring& hint, int result) {
    auto* button = new vcl::TButton(this);
    button->SetParent(this);
    button->SetControlId(id);
    button->SetBounds(left, kButtonTop, 110, 30);
    button->SetCaption(caption);
    button->SetHint(hint);
    button->SetShowHint(true);
    button->OnClick = [this, result](vcl::TObject*) { SetModalResult(result); };
    button->SetVisible(true);
    return button;
  };
  m_CloseButton = make(ctlid::kPopupClose, kClientWidth - 30, L"\u00D7", TranslateText(L"Close"), vcl::mrCancel);
  m_CloseButton->SetBounds(kClientWidth - 30, 4, 26, 22);
  m_OkButton = make(ctlid::kPopupOk, kFirstButtonLeft, TranslateText(L"OK"), TranslateText(L"OK"), vcl::mrOk);
  m_CancelButton =
      make(ctlid::kPopupCancel, kSecondButtonLeft, TranslateText(L"Cancel"), TranslateText(L"Cancel"), vcl::mrCancel);
}

void TMsgDlg::BuildPopupLabels() {
  m_TitleLabel = new vcl::TLabel(this);
  m_TitleLabel->SetParent(this);
  m_TitleLabel->SetControlId(ctlid::kPopupTitle);
  m_TitleLabel->SetTransparent(true);
  m_TitleLabel->SetAutoSize(true);
  m_TitleLabel->SetCaption(ToWideString(m_Title));
  m_TitleLabel->SetLeft(13);
  m_TitleLabel->SetTop(10);
  m_TitleLabel->SetVisible(true);

  m_MessageLabel = new vcl::TLabel(this);
  m_MessageLabel->SetParent(this);
  m_MessageLabel->SetControlId(ctlid::kPopupMessage);
  m_MessageLabel->SetTransparent(true);
  m_MessageLabel->SetCaption(ToWideString(m_Message));
  m_MessageLabel->SetAutoSize(false);
  m_MessageLabel->SetWordWrap(true);
  m_MessageLabel->SetBounds(22, 45, kClientWidth - 44, 100);
  m_MessageLabel->SetVisible(true);
}

void TMsgDlg::SetContent(const std::string& title, const std::string& message, int style) {
  m_Title = title;
  m_Message = message;
  m_Style = style;
  ApplyStyle();
}

void TMsgDlg::ApplyStyle() {
  if (m_Style == 0) {
    m_CancelButton->SetVisible(false);
    m_OkButton->SetLeft(m_CancelButton->Left());  // the single button stands where the second would
    m_OkButton->SetCaption(TranslateText(L"OK"));
    m_OkButton->SetHint(TranslateText(L"OK"));
  } else if (m_Style == 1) {
    m_CancelButton->SetVisible(true);
    m_CancelButton->SetCaption(TranslateText(L"NO"));
    m_CancelButton->SetHint(TranslateText(L"NO"));
    m_OkButton->SetCaption(TranslateText(L"YES"));
    m_OkButton->SetHint(TranslateText(L"YES"));
    m_OkButton->SetLeft(kFirstButtonLeft);
    m_CancelButton->SetLeft(kSecondButtonLeft);
  }
  m_TitleLabel->SetCaption(ToWideString(m_Title));
  m_MessageLabel->SetCaption(ToWideString(m_Message));
}
