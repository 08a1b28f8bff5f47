/*
 * Computes SHA-256 digests through CryptoAPI and converts them to and from hexadecimal text.
 * Memory and file input both go in chunks into a hash object made for that one call, which
 * finishes into the digest. The hash objects draw on one shared provider, and results are built in
 * a local value first, so a failure leaves the caller's digest alone.
 */
#include "system/Sha256.h"

// windows.h first
#include <wincrypt.h>

#include <mutex>
#include <vector>

namespace rook {
namespace {

constexpr DWORD kChunk = 1 << 20;

// One provider for the process, acquired once and never released: digests are taken on more than one
// thread, each with a hash object of its own.
HCRYPTPROV Provider() {
  static HCRYPTPROV provider = 0;
  static std::once_flag once;
  // Threads that arrive during the first call wait for it. A failure is final: the provider stays
  // 0 and later digests fail too.
  std::call_once(once, [] {
    if (!::CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
      provider = 0;
    }
  });
  return provider;
}

// Owns one hash handle. A constructor that fails leaves it 0, which Add and Finish report as
// false, so callers need no separate check.
class Hash {
public:
  Hash() {
    const HCRYPTPROV provider = Provider();
    if (provider == 0 || !::CryptCreateHash(provider, CALG_SHA_256, 0, 0, &m_hash)) m_hash = 0;
  }
  ~Hash() {
    if (m_hash != 0) ::CryptDestroyHash(m_hash);
  }
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;

  bool Add(const BYTE* data, DWORD size) { return m_hash != 0 && ::CryptHashData(m_hash, data, size, 0) != FALSE; }
  bool Finish(Sha256Digest& digest) {
    Sha256Digest value{};
    DWORD size = static_cast<DWORD>(value.size());
    if (m_hash == 0 || !::CryptGetHashParam(m_hash, HP_HASHVAL, value.data(), &size, 0) || size != value.size()) {
      return false;
    }
    digest = value;
    return true;
  }

private:
  HCRYPTHASH m_hash = 0;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// With size 0 the loop is skipped and data is never read; the result is the digest of empty input.
bool Sha256Of(const void* data, size_t size, Sha256Digest& digest) {
  Hash hash;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  while (size > 0) {
    // CryptHashData takes a 32-bit length, so a larger size_t must be split: 2.5 MiB goes in as 1,
    // 1 and 0.5 MiB.
    const DWORD part = size > kChunk ? kChunk : static_cast<DWORD>(size);
    if (!hash.Add(bytes, part)) return false;
    bytes += part;
    size -= part;
  }
  return hash.Finish(digest);
}

bool Sha256OfFile(HANDLE file, Sha256Digest& digest) {
  Hash hash;
  std::vector<BYTE> buffer(kChunk);
  ULONGLONG offset = 0;
  for (;;) {
    // Each read names its offset: the digest does not depend on where the handle's pointer was.
    OVERLAPPED at = {};
    // The 64-bit offset travels in two halves: at 4 GiB, Offset is 0 and OffsetHigh is 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!::ReadFile(file, buffer.data(), kChunk, &read, &at)) {
      // A read that names its offset reports the end of the file as this error, so it ends the
      // loop normally.
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return false;
    }
    if (read == 0) break;
    if (!hash.Add(buffer.data(), read)) return false;
    offset += read;
  }
  return hash.Finish(digest);
}

std::wstring HexOf(const Sha256Digest& digest) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring hex;
  for (const BYTE b : digest) {
    // High half first: 0xAF gives "A", then "F".
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

bool ParseSha256(const std::string& hex, Sha256Digest& digest) {
  if (hex.size() != 64) return false;
  Sha256Digest value{};
  for (size_t i = 0; i < value.size(); ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // "3f" gives 3 * 16 + 15 = 63.
    value[i] = static_cast<BYTE>(high * 16 + low);
  }
  digest = value;
  return true;
}

}  // namespace rook
