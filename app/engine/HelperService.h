#pragma once
// The helper service: whether its COM server answers, and where its program lies.

#include <string>

// Whether an object of the helper service's COM class can be created (COM must be initialised).
[[nodiscard]] bool IsHelperServiceAvailable();
// The helper service program's path as its installer registered it; empty when missing.
std::wstring GetKprtExePath();
