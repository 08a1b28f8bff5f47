#pragma once
// Several observers of one run, told of each event in the order they were given.

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/RunObserver.h"

class RunObserverList : public RunObserver {
public:
  RunObserverList(std::initializer_list<RunObserver*> observers) : m_observers(observers) {}

  void OnPreparing(int steps) override {
    for (RunObserver* o : m_observers) o->OnPreparing(steps);
  }
  void OnRowState(const AppId& app, RowState state) override {
    for (RunObserver* o : m_observers) o->OnRowState(app, state);
  }
  void OnAppStarting(const AppId& app, const std::wstring& shownName) override {
    for (RunObserver* o : m_observers) o->OnAppStarting(app, shownName);
  }
  void OnAppFinished(const AppResult& result) override {
    for (RunObserver* o : m_observers) o->OnAppFinished(result);
  }
  void OnComplete() override {
    for (RunObserver* o : m_observers) o->OnComplete();
  }
  void OnEnd(RunResult result) override {
    for (RunObserver* o : m_observers) o->OnEnd(result);
  }

private:
  // Borrowed pointers: the list deletes none of them, so each must be non-null and stay alive
  // while events arrive.
  std::vector<RunObserver*> m_observers;
};
