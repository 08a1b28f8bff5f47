#pragma once
// The run as the log tells it: each application's operation with its result and, when it failed, why;
// the end of the run with the applications that failed.

#include <string>
#include <vector>

#include "engine/RunObserver.h"

class RunLogObserver : public RunObserver {
public:
  explicit RunLogObserver(bool uninstallRun) : m_bUninstallRun(uninstallRun) {}

  void OnPreparing(int steps) override;
  void OnRowState(const AppId&, RowState) override {}
  void OnAppStarting(const AppId& app, const std::wstring& shownName) override;
  void OnAppFinished(const AppResult& result) override;
  void OnComplete() override;
  void OnEnd(RunResult result) override;

private:
  bool m_bUninstallRun;
  int m_handled = 0;
  std::vector<std::wstring> m_failed;
};

// Why the application's operation counts as failed, in words; empty when it did not fail.
std::wstring AppFailureReason(const AppResult& result);
