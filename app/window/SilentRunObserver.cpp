#include "window/SilentRunObserver.h"

#include "window/ErrorBoxes.h"

void SilentRunObserver::OnAppFinished(const AppResult& result) {
  // An install's result is not examined.
  if (m_bUninstallRun && result.result != kSetupDone) ShowUninstallFailure(result);
}
