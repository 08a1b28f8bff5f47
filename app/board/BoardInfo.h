#pragma once
// The motherboard's product name from the SMBIOS Base Board Information structure.

#include <string>

namespace gs {
class DmiReader;
}

// Empty when no table, no Base Board structure, or no product string is found.
std::string ReadBaseBoardProduct();
// The same walk over a reader that has not been opened yet.
std::string ReadBaseBoardProduct(gs::DmiReader& reader);
