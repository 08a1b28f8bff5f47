#pragma once
// The names an /apps= list may use, read before start-up changes anything: the listed applications of a
// package, or those the suite key holds as installed. The central application is never among them.

#include <string>
#include <vector>

// The "Name" of every application description in packageRoot (ending in a backslash), in folder order.
std::vector<std::wstring> PackageAppNames(const std::wstring& packageRoot);
// The sub-keys of the suite key that name an installed application ("AppSetup" and "Uninstall" set).
std::vector<std::wstring> RegisteredAppNames();
