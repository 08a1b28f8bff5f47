#pragma once
#include <string>

// The common data folder: <common application data>\VINTRAL\Orvo Suite III\ (narrow, ending in a
// backslash), created with every missing parent whenever it is asked for.
std::string GetCommonDataFolder();
