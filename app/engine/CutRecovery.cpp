/*
 * Reads three journal marks and, when at least one is set, finishes the swap, drops stale staging
 * and finishes the registration, in that order.
 */
#include "engine/CutRecovery.h"

#include <windows.h>

#include <string>

#include "engine/RegUnInstall.h"
#include "engine/RunJournal.h"
#include "engine/SetupHelper.h"
#include "system/LogSink.h"

void RecoverCutRun() {
  const std::string unfinished = ReadJournal(journal::kRun);
  const bool swapping = !ReadJournal(journal::kSwap).empty();
  const bool registering = !ReadJournal(journal::kEntry).empty();
  // A swap or entry mark alone is enough to start the repair, logged then as "no run mark".
  if (unfinished.empty() && !swapping && !registering) {
    // An install's libraries stay loaded to its end: their folder goes now, whatever this run stages.
    CSetupHelper::DropStaleStaging();
    return;
  }
  const ULONGLONG start = ::GetTickCount64();
  rook::Log("The previous run did not end (" + (unfinished.empty() ? std::string("no run mark") : unfinished) +
            "): what it left is repaired now");
  CSetupHelper::FinishCutSwap();
  CSetupHelper::DropStaleStaging();
  (void)CRegUnInstall::FinishCutRegister();
  // Cleared last, so a repair that is itself cut short still finds the mark at the next start.
  ClearJournal(journal::kRun);
  rook::Log("Repair of the previous run done in " + std::to_string(::GetTickCount64() - start) + " ms");
}
