#pragma once
// The install folder, made ready before anything is installed into it: administrators and services run the
// suite's programs from there, so it must lie on a local fixed disk, be open to changes by administrators
// and SYSTEM only, and lie in folders nobody else can rename or replace.

#include <string>

enum class InstallFolderState {
  kReady,     // there, on a local fixed disk
  kNotLocal,  // on a network share or a removable drive (or a path that names no drive): refused
  kNotMade,   // a level could not be made
  kNotSafe,   // an existing level others than administrators can change: refused, nothing made or changed
};

// Whether folder (absolute) lies on a network share or a removable drive, or its drive cannot be told.
[[nodiscard]] bool IsNetworkOrRemovable(const std::string& folder);

// Refuses a folder that IsNetworkOrRemovable, then goes through every level below the drive root, top
// down: a missing one is made with the rules of Program Files (administrators and SYSTEM full control, users
// read and run, inherited below), owned by Administrators; one that is there is judged without following it
// (JudgeFolderRules). The install folder itself must be administrators' alone, a level above it must let
// nobody else rename, delete or re-rule it or what it holds (adding entries there changes nothing the path
// leads to). A vendor folder ("VINTRAL") that others may change gets its own rules reset, as the data
// folder's does. Any other level that fails is refused, not taken over: it belongs to someone (a user's own
// folder, a drive's shared one) whose use of it a reset would end, a reset cannot make safe what was put in it
// before, and a handle its owner opened before keeps the rights it was granted, the right to change the
// rules among them. The log names the level and why.
[[nodiscard]] InstallFolderState PrepareInstallFolder(const std::string& folder);
