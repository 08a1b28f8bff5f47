#pragma once
// One instance of the setup program at a time, per session and across sessions. The named mutexes stay for
// whoever looks for them, but anyone may make a mutex of a known name first (one that denies administrators
// even): the guard that decides lies in a private namespace whose boundary is the Administrators group, which
// only an elevated program can make or open.

#include <string>

struct InstanceGuardNames {
  std::string sessionMutex;       // the session's named mutex
  std::string globalMutex;        // the machine's ("Global\...")
  std::wstring privateNamespace;  // the private namespace's name (its boundary and its alias)
  std::wstring privateMutex;      // the mutex's name inside it
};

// Whether this Windows has private namespaces (Wine has none): without them the named mutexes decide alone.
[[nodiscard]] bool PrivateNamespacesAvailable();

// Takes every guard and holds it until the process ends; false when another instance holds one. With the
// private namespace, its mutex decides, and a named mutex counts only when it exists and was made by an
// elevated program (owned by Administrators or SYSTEM): one denied to us or made by anyone else is a
// squatter's, logged and passed over. Without it, a named mutex that exists or is denied to us counts.
[[nodiscard]] bool HoldInstanceGuards(const InstanceGuardNames& names);
