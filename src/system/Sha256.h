#pragma once
// SHA-256 digests by the system's crypto provider (advapi32, which every supported Windows maps from its
// own folder): of bytes in memory, or of an open file read through its handle from its first byte.

#include <windows.h>

#include <array>
#include <cstddef>
#include <string>

namespace rook {

using Sha256Digest = std::array<BYTE, 32>;

// False when the provider failed; digest is left as it was then.
[[nodiscard]] bool Sha256Of(const void* data, size_t size, Sha256Digest& digest);
// The whole file behind the handle (open for reading), whatever its file pointer; false when a read or the
// provider failed.
[[nodiscard]] bool Sha256OfFile(HANDLE file, Sha256Digest& digest);

// 64 upper-case hexadecimal digits.
std::wstring HexOf(const Sha256Digest& digest);
// From 64 hexadecimal digits, either case; false for any other text.
[[nodiscard]] bool ParseSha256(const std::string& hex, Sha256Digest& digest);

}  // namespace rook
