#pragma once
// The next start's repair of a run that was cut short (ended from outside, the power switch): what its
// journal says it was doing is finished or rolled back before anything reads the data folder or the entry.

// Logs "The previous run did not end" when the unfinished-run mark is there, finishes or rolls back the
// uninstaller copy's swap and the entry's registration, and clears the mark. Called once the single-instance
// guards are held, so no run of another instance is under way.
void RecoverCutRun();
