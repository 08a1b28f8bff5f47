#include "engine/RunLogObserver.h"

#include "engine/SetupOperation.h"
#include "engine/SuiteKeys.h"
#include "system/LogSink.h"
#include "system/TextConv.h"

namespace {

// Gives the phrase alone. AppFailureReason adds the number of the result, so values that share the
// default phrase can still be told apart in the log.
std::wstring UninstallResultMeaning(SetupResult result) {
  switch (result) {
    case kSetupNothingToDo:
      return L"no application name";
    case kSetupHelperTimeout:
      return L"a temporary setup process was still running after 180 s";
    case kSetupAnswerFileLeft:
      return L"its answer file setup.iss was still there after 300 s";
    case kSetupUninstallerUnknown:
      return L"no \"Uninstall\" value under its sub-key of the suite key";
    case kSetupNotStarted:
      return L"its uninstaller could not be started";
    default:
      return L"unexpected result";
  }
}

}  // namespace

std::wstring AppFailureReason(const AppResult& result) {
  switch (result.failure) {
    case AppFailure::kNone:
      return {};
    case AppFailure::kNotStarted:
      return L"its setup program could not be started (system error " + std::to_wstring(result.lastError) + L")";
    case AppFailure::kRefused:
      return L"its setup program was refused: it, or a file beside it, is not on the package's signed list as it is, "
             L"or it is not validly signed with the package signer's certificate";
    case AppFailure::kNotRegistered:
      return L"its setup program ended, but HKEY_LOCAL_MACHINE\\" + ToWideString(suite::kSuiteKey) + result.app.name +
             L" lacks " + result.missingValues;
    case AppFailure::kInstallerBusy:
      return L"Windows Installer stayed busy with another installation; the run stops here";
    case AppFailure::kUninstallResult:
      return UninstallResultMeaning(result.result) + L" (result " + std::to_wstring(static_cast<int>(result.result)) +
             L", system error " + std::to_wstring(result.lastError) + L")";
  }
  return {};
}

void RunLogObserver::OnPreparing(int steps) {
  // The choice between the two literals yields a plain pointer, which cannot be added to another
  // literal; the std::wstring makes the chain a string concatenation.
  rook::Log(std::wstring(m_bUninstallRun ? L"Uninstall" : L"Install") + L" of " + std::to_wstring(steps) +
            L" application(s) begins");
}

void RunLogObserver::OnAppStarting(const AppId&, const std::wstring& shownName) {
  rook::Log((m_bUninstallRun ? L"Uninstalling " : L"Installing ") + shownName);
}

void RunLogObserver::OnAppFinished(const AppResult& result) {
  ++m_handled;
  const wchar_t* operation = m_bUninstallRun ? L"uninstall" : L"install";
  if (result.failure == AppFailure::kNone) {
    rook::Log(result.app.name + L": " + operation + L" succeeded");
    return;
  }
  m_failed.push_back(result.app.name);
  rook::Log(result.app.name + L": " + operation + L" failed: " + AppFailureReason(result));
}

void RunLogObserver::OnComplete() { rook::Log(L"Every selected application handled; the post-run work follows"); }

void RunLogObserver::OnEnd(RunResult result) {
  if (result == RunResult::kFolderRefused) {
    rook::Log(
        L"Run stopped before any change: the install folder is not on a local fixed disk, could not be made, or lies "
        L"in a folder others than administrators can change");
    return;
  }
  if (result == RunResult::kAppsRunning) {
    rook::Log(L"Run stopped before any change: the suite's running programs could not be closed");
    return;
  }
  if (result == RunResult::kNoDataFolder) return;  // the run has said why
  // Refused before any change: the run has said which drive.
  if (result == RunResult::kDiskFull && m_handled == 0) return;
  if (m_failed.empty()) {
    rook::Log(L"Run ended: " + std::to_wstring(m_handled) + L" application(s) handled, none failed" +
              (result == RunResult::kNotRegistered ? L"; the suite was not registered"
               : result == RunResult::kDiskFull    ? L"; the suite was not registered: a drive ran out of space"
                                                   : L""));
    return;
  }
  std::wstring names;
  for (const std::wstring& name : m_failed) names += (names.empty() ? L"" : L", ") + name;
  rook::Log(L"Run ended: " + std::to_wstring(m_handled) + L" application(s) handled, " +
            std::to_wstring(m_failed.size()) + L" failed: " + names);
}
