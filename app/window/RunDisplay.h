#pragma once
// The window's display of a run: list cells, status line, percentage and progress bar, and the messages
// that hand the end of the run to the form's completion handlers. It is the window's RunObserver, beside
// the log's; its events arrive on the run's thread and each change is carried out on the window thread
// (Synchronize: the run's thread waits meanwhile). It also holds where the started run is, which the form
// reads on the window thread to refuse closing and the end of the session.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/RunObserver.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "window/ListColumns.h"

namespace gs {
class MyProgressBar;
}  // namespace gs

// Written and read on the window thread only.
enum class RunState {
  kIdle,        // no run yet: the window takes the user's choices
  kRunning,     // the run's work goes on: no close, no end of the session
  kCompleting,  // the work is over, the completion handlers ask the user: no close yet
  kClosing,     // a completion handler (or a failed run) closes the window
};

class RunDisplay : public RunObserver {
public:
  // The controls a run changes; the form builds them and hands them over before a run can start.
  struct Controls {
    vcl::TListView* list = nullptr;
    vcl::TCustomLabel* status = nullptr;
    vcl::TCustomLabel* percent = nullptr;
    gs::MyProgressBar* progress = nullptr;
  };

  RunDisplay(vcl::TForm& form, bool uninstallMode);

  void Attach(const Controls& controls) { m_controls = controls; }
  // The application each row of the list shows, in row order: events name applications, never rows.
  void SetRows(std::vector<AppId> rows) { m_rows = std::move(rows); }
  [[nodiscard]] const std::vector<AppId>& Rows() const { return m_rows; }
  [[nodiscard]] RunState State() const { return m_state; }
  void SetState(RunState state) { m_state = state; }

  // Runs fn on the window thread unless the window is gone (closed while a run went on).
  void Display(const std::function<void()>& fn);

  void OnPreparing(int steps) override;
  void OnRowState(const AppId& app, RowState state) override;
  void OnAppStarting(const AppId& app, const std::wstring& shownName) override;
  // A failed application's row says so, and its name is kept for the finish popup.
  void OnAppFinished(const AppResult& result) override;
  void OnComplete() override;
  // Sends WM_SETUP_COMPELETE, or the message of a run that stopped before any change.
  void OnEnd(RunResult result) override;

  // The names shown of the applications whose install or uninstall failed, in the order of the run. Written
  // on the run's thread, read by the completion while that thread waits for it.
  [[nodiscard]] const std::vector<std::wstring>& FailedNames() const { return m_failedNames; }

private:
  void ShowPreparing();
  void ShowComplete();
  void Complete();
  // The row that shows app; -1 for one the list does not show.
  [[nodiscard]] int RowOf(const AppId& app) const;
  void SetCell(int row, listcol::Column column, const std::wstring& text);
  void SetStatus(const std::wstring& status, const std::wstring& percent);
  void AdvanceProgress();

  vcl::TForm& m_form;
  const bool m_bUninstallMode;
  Controls m_controls;
  std::vector<AppId> m_rows;
  RunState m_state = RunState::kIdle;
  std::vector<std::wstring> m_failedNames;
  std::wstring m_currentName;  // the run's thread only
};
