#pragma once
// The install folder, made ready before anything is installed into it: administrators and services run the
// suite's programs from there, so it must lie on a local fixed disk and, where we make it, be open to
// changes by administrators and SYSTEM only.

#include <string>

enum class InstallFolderState {
  kReady,     // there, on a local fixed disk
  kNotLocal,  // on a network share or a removable drive (or a path that names no drive): refused
  kNotMade,   // a level could not be made
};

// Whether folder (absolute) lies on a network share or a removable drive, or its drive cannot be told.
[[nodiscard]] bool IsNetworkOrRemovable(const std::string& folder);

// Refuses a folder that IsNetworkOrRemovable, then makes every missing level with the rules of Program
// Files (administrators and SYSTEM full control, users read and run, inherited below); a level that is
// already there keeps its rules.
[[nodiscard]] InstallFolderState PrepareInstallFolder(const std::string& folder);
