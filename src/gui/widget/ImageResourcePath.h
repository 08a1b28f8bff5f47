#pragma once
// Where the skin images lie: the folder ImageResource next to the program file.

#include <string>

namespace gs {

// The program's folder followed by "ImageResource\".
std::wstring GetImageResourcePath();

}  // namespace gs
