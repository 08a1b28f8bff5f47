#pragma once
// TMsgDlg: the program's own skinned message box, one instance for the life of the application, reused by
// SetContent + ShowModal. ShowModal returns 1 (vcl::mrOk) for the first button, 2 (vcl::mrCancel) for the
// second button and for the close button. The first button has the focus when it shows; Tab moves it
// between the two buttons, Enter and Space press the focused one, Escape the close button.

#include <string>

#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "window/FormDrag.h"

namespace gs {
class GsButton;
class GsLabel;
}  // namespace gs

class TMsgDlg : public vcl::TForm {
public:
  explicit TMsgDlg(vcl::TComponent* owner);
  ~TMsgDlg() override;

  // Title and message in the system code page; style 0 = one OK button, 1 = a YES/NO question.
  void SetContent(const std::string& title, const std::string& message, int style);
  // How many lines of its font the message shows; a longer message is cut at the label's bottom edge.
  [[nodiscard]] int MessageLines() const;

  bool DialogKey(WORD key, vcl::TShiftState shift, bool repeat) override;
  // A dialog named by its title; the message is one of its static texts.
  long AccessibleRole() const override;
  std::wstring AccessibleName() override;

  // The skin background; its picture is the buttons' InputBkgnd.
  vcl::TImage* Background = nullptr;

protected:
  // A tool window above the main window: no task-bar button of its own.
  void CreateParams(vcl::TCreateParams& params) override;
  void VisibleChanged() override;
  // The skin's images of the new DPI, then the controls scaled and the suggested rectangle taken.
  void DpiChanged(int dpi, const RECT& suggested) override;
  // The high-contrast setting or the system's colours changed: the face follows them.
  void SystemColorsChanged() override;

private:
  void ApplyStyle();
  // The skin, or while Windows runs a high-contrast theme the plain face in the theme's colours.
  void ApplyFace();
  void BuildPopupBackground();
  void BuildPopupButtons();
  void BuildPopupLabels();

  gs::GsButton* m_CloseButton = nullptr;
  gs::GsButton* m_OkButton = nullptr;
  gs::GsButton* m_CancelButton = nullptr;
  gs::GsLabel* m_TitleLabel = nullptr;
  gs::GsLabel* m_MessageLabel = nullptr;
  std::string m_Title = "Title";
  std::string m_Message = "Message";
  int m_Style = 0;
  bool m_bPlainFace = false;  // the face ApplyFace drew last
  FormDrag m_Drag;
};

extern TMsgDlg* MsgDlg;
