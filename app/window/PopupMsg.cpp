#include "window/PopupMsg.h"

#include <windows.h>
// windows.h first
#include <oleacc.h>

#include <cstdlib>

#include "gui/graphics/ImageLoader.h"
#include "gui/widget/HighContrast.h"
#include "system/TextConv.h"
#include "text/VnMultiLang.h"
#include "window/ContrastFace.h"
#include "window/ControlIds.h"
#include "window/SkinFactory.h"

TMsgDlg* MsgDlg = nullptr;

namespace {

// The stored layout's client size, taken when the background image cannot be loaded.
constexpr int kLayoutWidth = 347;
constexpr int kLayoutHeight = 240;
constexpr int kFirstButtonLeft = 113;
constexpr int kSecondButtonLeft = 245;
constexpr int kButtonTop = 156;
// Eight lines of the 15-pixel font, as the layout fixes it; a longer message is cut between two lines.
constexpr int kMessageHeight = 120;
constexpr wchar_t kBackgroundFile[] = L"popup\\popup_01.png";

}  // namespace

TMsgDlg::TMsgDlg(vcl::TComponent* owner) : vcl::TForm(owner, L"TMsgDlg") {
  SetCaption(L"MsgDlg");
  SetClientSize(kLayoutWidth, kLayoutHeight);
  SetDoubleBuffered(true);
  m_Drag.Attach(*this, *this);
  // Asking for the handle creates the window here, so the main window must exist already. Hidden, it
  // must not take the activation from the main window.
  ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Built as the main window is: images in the window's DPI, places of the 96-dpi design scaled at the end.
  SetPixelsPerInch(vcl::WindowDpi(Handle()));
  BuildPopupBackground();
  BuildPopupButtons();
  BuildPopupLabels();
  ApplyFace();
  ChangeScale(PixelsPerInch(), vcl::kDesignDpi);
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
  params.ExStyle |= WS_EX_TOOLWINDOW;
  if (vcl::Application->MainForm() != nullptr) params.WndParent = vcl::Application->MainForm()->Handle();
}

long TMsgDlg::AccessibleRole() const { return ROLE_SYSTEM_DIALOG; }

std::wstring TMsgDlg::AccessibleName() { return ToWideString(m_Title); }

void TMsgDlg::VisibleChanged() {
  // Each showing starts on the first button, as a message box starts on its default one. Hidden, the
  // popup may have missed a change of the contrast setting (Windows tells the windows it can see).
  if (Visible()) {
    SetActiveControl(m_OkButton);
    if (gs::HighContrastOn() != m_bPlainFace) ApplyFace();
  }
  vcl::TForm::VisibleChanged();
}

bool TMsgDlg::DialogKey(WORD key, vcl::TShiftState shift, bool repeat) {
  // A key held down repeats its key-down: only the first one counts, so that the key that closed one
  // popup cannot answer the next.
  if (key == VK_ESCAPE) {
    if (!repeat) ::SendMessageW(m_CloseButton->Handle(), BM_CLICK, 0, 0);
    return true;
  }
  if (vcl::TForm::DialogKey(key, shift, repeat)) return true;  // Tab, or Enter on a focused button
  if (key == VK_RETURN) {
    ::SendMessageW(m_OkButton->Handle(), BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

void TMsgDlg::BuildPopupBackground() {
  Background = CreateSkinBackground(this, m_Drag, kBackgroundFile, kLayoutWidth, kLayoutHeight);
}

void TMsgDlg::DpiChanged(int dpi, const RECT& suggested) {
  if (Background != nullptr) {
    LoadSkinBackground(Background, kBackgroundFile, kLayoutWidth, kLayoutHeight, dpi);
    LoadSkinButtonImages(m_CloseButton, CloseButtonImages(), dpi);
    LoadSkinButtonImages(m_OkButton, ActionButtonImages(), dpi);
    LoadSkinButtonImages(m_CancelButton, ActionButtonImages(), dpi);
    if (m_bPlainFace) DrawPopupContrastFace(*Background->Picture()->Bitmap(), dpi);
  }
  vcl::TForm::DpiChanged(dpi, suggested);
  // The suggested size is the old one scaled, which may miss the new skin's by a rounding.
  if (Background != nullptr) SetClientSize(Background->Width(), Background->Height());
}

void TMsgDlg::SystemColorsChanged() {
  vcl::TForm::SystemColorsChanged();
  ApplyFace();
}

void TMsgDlg::ApplyFace() {
  if (Background == nullptr) return;
  const bool plain = gs::HighContrastOn();
  if (!plain && !m_bPlainFace) {
    if (HandleAllocated()) ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    return;
  }
  const int dpi = PixelsPerInch();
  if (plain)
    DrawPopupContrastFace(*Background->Picture()->Bitmap(), dpi);
  else
    LoadSkinBackground(Background, kBackgroundFile, kLayoutWidth, kLayoutHeight, dpi);
  m_bPlainFace = plain;
  for (gs::GsButton* button : {m_CloseButton, m_OkButton, m_CancelButton}) {
    button->SetPlainFace(plain);
    button->Invalidate();
  }
  m_TitleLabel->SetPlainFace(plain);
  m_MessageLabel->SetPlainFace(plain);
  if (HandleAllocated()) ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TMsgDlg::BuildPopupButtons() {
  vcl::TBitmap* background = Background->Picture()->Bitmap();
  const std::vector<std::wstring>& close = CloseButtonImages();
  const std::vector<std::wstring>& action = ActionButtonImages();

  CreateSkinButton(this, background, m_CloseButton, 351, 4, close, std::wstring(), TranslateText(L"Close"));
  m_CloseButton->SetControlId(ctlid::kPopupClose);
  m_CloseButton->SetGlyph(gs::PlainGlyph::kClose);
  m_CloseButton->OnClick = [this](vcl::TObject*) { SetModalResult(vcl::mrCancel); };

  const std::wstring ok = TranslateText(L"OK");
  CreateSkinButton(this, background, m_OkButton, kFirstButtonLeft, kButtonTop, action, ok, ok);
  m_OkButton->SetControlId(ctlid::kPopupOk);
  m_OkButton->OnClick = [this](vcl::TObject*) { SetModalResult(vcl::mrOk); };

  const std::wstring cancel = TranslateText(L"Cancel");
  CreateSkinButton(this, background, m_CancelButton, kSecondButtonLeft, kButtonTop, action, cancel, cancel);
  m_CancelButton->SetControlId(ctlid::kPopupCancel);
  m_CancelButton->OnClick = [this](vcl::TObject*) { SetModalResult(vcl::mrCancel); };

  m_OkButton->SetTabStop(true);
  m_OkButton->SetTabOrder(0);
  m_CancelButton->SetTabStop(true);
  m_CancelButton->SetTabOrder(1);
}

void TMsgDlg::BuildPopupLabels() {
  m_TitleLabel = CreateSkinLabel(this, ToWideString(m_Title));
  m_TitleLabel->SetControlId(ctlid::kPopupTitle);
  m_TitleLabel->SetLeft(13);
  m_TitleLabel->SetTop(10);
  m_TitleLabel->Font().SetColor(kSkinValueColor);

  m_MessageLabel = CreateSkinLabel(this, ToWideString(m_Message));
  m_MessageLabel->SetControlId(ctlid::kPopupMessage);
  m_MessageLabel->SetAutoSize(false);
  m_MessageLabel->SetLeft(22);
  m_MessageLabel->SetTop(45);
  m_MessageLabel->SetWidth(360);
  m_MessageLabel->SetHeight(kMessageHeight);
  m_MessageLabel->SetWordWrap(true);

  m_Drag.Attach(*m_TitleLabel, *this);
  m_Drag.Attach(*m_MessageLabel, *this);
}

int TMsgDlg::MessageLines() const {
  const int lineHeight = std::abs(m_MessageLabel->Font().Height());
  return lineHeight > 0 ? m_MessageLabel->Height() / lineHeight : 1;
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
    m_OkButton->SetLeft(Scale(kFirstButtonLeft));
    m_CancelButton->SetLeft(Scale(kSecondButtonLeft));
  }
  m_TitleLabel->SetCaption(ToWideString(m_Title));
  m_MessageLabel->SetCaption(ToWideString(m_Message));
}
