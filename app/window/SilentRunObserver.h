#pragma once
// What a silent run (-s) shows of itself: nothing but the system box of an application whose uninstall
// failed.

#include <string>

#include "engine/RunObserver.h"

class SilentRunObserver : public RunObserver {
public:
  explicit SilentRunObserver(bool uninstallRun) : m_bUninstallRun(uninstallRun) {}

  void OnPreparing(int) override {}
  void OnRowState(int, RowState) override {}
  void OnAppStarting(int, const std::wstring&) override {}
  void OnAppFinished(const AppResult& result) override;
  void OnComplete() override {}
  void OnEnd(RunResult) override {}

private:
  bool m_bUninstallRun;
};
