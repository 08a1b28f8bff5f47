#pragma once
// The named moments of a run at which what is on disk or in the registry changes. The test build can end
// the process abruptly at one of them (as TerminateProcess does: no destructor, no clean-up), to show
// that every moment leaves a machine the next start can finish; the shipped program sets no hook and
// passes them by.

#include <string>

using CutHook = void (*)(const std::string& point);

// Called with each point's name as the run passes it; null (the shipped program) passes them by.
void SetCutHook(CutHook hook);
// A point reached: "marker", "setup.before:Alpha", "swap.old-moved", "entry.value:Publisher"...
void CutPoint(const std::string& point);
