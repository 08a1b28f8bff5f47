#pragma once
// TMsgDlg: the program's own message box, one instance for the life of the application, reused by
// SetContent + ShowModal. ShowModal returns 1 (vcl::mrOk) for the first button, 2 (vcl::mrCancel) for the
// second button and for the close button.

#include <string>

#include "vcl/Vcl.h"
#include "window/FormDrag.h"

class TMsgDlg : public vcl::TForm {
public:
  explicit TMsgDlg(vcl::TComponent* owner);
  ~TMsgDlg() override;

  // Title and message in the system code page; style 0 = one OK button, 1 = a YES/NO question.
  void SetContent(const std::string& title, const std::string& message, int style);

protected:
  void CreateParams(vcl::TCreateParams& params) override;

private:
  void ApplyStyle();
  void BuildPopupButtons();
  void BuildPopupLabels();

  vcl::TButton* m_CloseButton = nullptr;
  vcl::TButton* m_OkButton = nullptr;
  vcl::TButton* m_CancelButton = nullptr;
  vcl::TLabel* m_TitleLabel = nullptr;
  vcl::TLabel* m_MessageLabel = nullptr;
  std::string m_Title = "Title";
  std::string m_Message = "Message";
  int m_Style = 0;
  FormDrag m_Drag;
};

extern TMsgDlg* MsgDlg;
