#pragma once
// What the suite leaves in the registry: reads of the suite key and the per-application sub-keys that the
// applications' own setup programs write, and the removal of the whole suite key.

#include <windows.h>

#include <string>
#include <vector>

// Size in bytes of the buffer for one application value; a value must be shorter so a zero follows it.
inline constexpr DWORD MAX_BUFFER = 1024;

// The suite key's "RootPath" (the install folder, ending in a backslash); empty when missing or not a
// string. Creates the suite key when it does not exist yet.
std::string ReadRootPath();

// A value of the application's sub-key of the suite key, whatever its type, read as zero-terminated narrow
// text without expansion; empty when the key or value is missing or the data is MAX_BUFFER bytes or more.
std::string ReadAppRegValue(const std::string& appName, const std::string& valueName);

// Whether a sub-key of the suite key still names an installed application (both "AppSetup" and
// "Uninstall" there). Also true when the sub-keys cannot be listed: nothing then says they are gone.
[[nodiscard]] bool IsAnyAppInstalled();

// Removes what the suite put in the suite key: the sub-keys of appNames and of the central application,
// the version keys (named by a digit first), then the key itself when no other sub-key is left in it. A
// failure leaves what could not be deleted.
void DeleteSuiteKey(const std::vector<std::string>& appNames);

// Deletes root\path with all its sub-keys. True when the key is gone afterwards (also when it never
// existed); false when a key could not be opened or deleted.
[[nodiscard]] bool DeleteRegistryTree(HKEY root, const std::string& path);
