#include "engine/PackageList.h"

#include <cstring>
#include <vector>

namespace {

constexpr char kHeader[] = "OrvoPackageList 1";
constexpr DWORD kRcData = 10;  // RT_RCDATA
constexpr DWORD kListResource = 1;
// Far more than a package's list needs; a larger file is not read into memory.
constexpr LONGLONG kMaxLibraryBytes = 16LL << 20;

// Bounds-checked reads from the library's bytes.
class Bytes {
public:
  explicit Bytes(const std::vector<BYTE>& bytes) : m_bytes(bytes) {}
  template <class T>
  bool At(size_t offset, T& value) const {
    if (offset > m_bytes.size() || m_bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&value, m_bytes.data() + offset, sizeof(T));
    return true;
  }
  size_t Size() const { return m_bytes.size(); }
  const BYTE* Data() const { return m_bytes.data(); }

private:
  const std::vector<BYTE>& m_bytes;
};

// The file offset of an image address, with how many bytes of the section's file data follow it.
bool OffsetOf(const Bytes& bytes, size_t sections, WORD count, DWORD rva, size_t& offset, size_t& room) {
  for (WORD i = 0; i < count; ++i) {
    IMAGE_SECTION_HEADER section = {};
    if (!bytes.At(sections + i * sizeof section, section)) return false;
    if (rva < section.VirtualAddress || rva - section.VirtualAddress >= section.SizeOfRawData) continue;
    const size_t into = rva - section.VirtualAddress;
    offset = static_cast<size_t>(section.PointerToRawData) + into;
    if (offset > bytes.Size()) return false;
    room = section.SizeOfRawData - into;
    if (room > bytes.Size() - offset) room = bytes.Size() - offset;
    return true;
  }
  return false;
}

// The entry of a resource directory with this id; false when there is none or it is malformed.
bool FindEntry(const Bytes& bytes, size_t base, size_t room, DWORD directory, DWORD id, bool anyId, DWORD& target) {
  IMAGE_RESOURCE_DIRECTORY header = {};
  if (directory > room || !bytes.At(base + directory, header)) return false;
  const size_t entries = base + directory + sizeof header;
  const DWORD total = static_cast<DWORD>(header.NumberOfNamedEntries) + header.NumberOfIdEntries;
  for (DWORD i = 0; i < total; ++i) {
    IMAGE_RESOURCE_DIRECTORY_ENTRY entry = {};
    if (entries + (i + 1) * sizeof entry > base + room || !bytes.At(entries + i * sizeof entry, entry)) return false;
    if (entry.Name & 0x80000000u) continue;  // a named entry
    if (!anyId && entry.Name != id) continue;
    target = entry.OffsetToData;
    return true;
  }
  return false;
}

// The bytes of resource RCDATA 1 (any language) of a library's image.
bool ListResource(const std::vector<BYTE>& image, std::string& text) {
  const Bytes bytes(image);
  IMAGE_DOS_HEADER dos = {};
  DWORD signature = 0;
  IMAGE_FILE_HEADER file = {};
  WORD magic = 0;
  if (!bytes.At(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0) return false;
  const auto headers = static_cast<size_t>(dos.e_lfanew);
  if (!bytes.At(headers, signature) || signature != IMAGE_NT_SIGNATURE || !bytes.At(headers + 4, file)) return false;
  const size_t optional = headers + 4 + sizeof file;
  if (!bytes.At(optional, magic)) return false;
  DWORD directoryCount = 0;
  IMAGE_DATA_DIRECTORY resources = {};
  if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    IMAGE_OPTIONAL_HEADER32 header = {};
    if (!bytes.At(optional, header)) return false;
    directoryCount = header.NumberOfRvaAndSizes;
    resources = header.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
  } else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    IMAGE_OPTIONAL_HEADER64 header = {};
    if (!bytes.At(optional, header)) return false;
    directoryCount = header.NumberOfRvaAndSizes;
    resources = header.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
  } else {
    return false;
  }
  if (directoryCount <= IMAGE_DIRECTORY_ENTRY_RESOURCE || resources.VirtualAddress == 0) return false;
  const size_t sections = optional + file.SizeOfOptionalHeader;
  size_t base = 0;
  size_t room = 0;
  if (!OffsetOf(bytes, sections, file.NumberOfSections, resources.VirtualAddress, base, room)) return false;
  // Type, name, language: the first two lead to directories, the last to the data.
  DWORD type = 0;
  DWORD name = 0;
  DWORD language = 0;
  if (!FindEntry(bytes, base, room, 0, kRcData, false, type) || !(type & 0x80000000u) ||
      !FindEntry(bytes, base, room, type & 0x7FFFFFFFu, kListResource, false, name) || !(name & 0x80000000u) ||
      !FindEntry(bytes, base, room, name & 0x7FFFFFFFu, 0, true, language) || (language & 0x80000000u)) {
    return false;
  }
  IMAGE_RESOURCE_DATA_ENTRY data = {};
  if (language > room || !bytes.At(base + language, data)) return false;
  size_t at = 0;
  size_t left = 0;
  if (!OffsetOf(bytes, sections, file.NumberOfSections, data.OffsetToData, at, left) || data.Size > left) return false;
  text.assign(reinterpret_cast<const char*>(bytes.Data() + at), data.Size);
  return true;
}

bool ReadWhole(HANDLE file, std::vector<BYTE>& bytes) {
  LARGE_INTEGER size = {};
  if (!::GetFileSizeEx(file, &size) || size.QuadPart > kMaxLibraryBytes) return false;
  bytes.resize(static_cast<size_t>(size.QuadPart));
  OVERLAPPED at = {};
  DWORD read = 0;
  return bytes.empty() ||
         (::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, &at) && read == bytes.size());
}

bool Utf8ToWide(const std::string& text, std::wstring& wide) {
  if (text.empty()) return false;
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<size_t>(length), L'\0');
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &wide[0],
                               length) == length;
}

}  // namespace

bool NormalPackagePath(const std::wstring& path, std::wstring& normal) {
  if (path.empty()) return false;
  std::wstring result;
  size_t start = 0;
  for (;;) {
    size_t end = path.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring part = path.substr(start, end - start);
    if (part.empty() || part == L"." || part == L".." || part.find(L':') != std::wstring::npos) return false;
    for (const wchar_t c : part) {
      if (c < 0x20) return false;
    }
    if (!result.empty()) result += L'\\';
    result += part;
    if (end == path.size()) break;
    start = end + 1;
  }
  // The file system's comparison ignores case as the invariant upper case does.
  std::wstring upper(result.size(), L'\0');
  if (::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, result.data(), static_cast<int>(result.size()), &upper[0],
                     static_cast<int>(upper.size())) != static_cast<int>(upper.size())) {
    return false;
  }
  normal = upper;
  return true;
}

bool PackageList::Read(HANDLE file, std::wstring& why) {
  m_files.clear();
  std::vector<BYTE> image;
  if (!ReadWhole(file, image)) {
    why = L"it could not be read whole (system error " + std::to_wstring(::GetLastError()) + L")";
    return false;
  }
  std::string text;
  if (!ListResource(image, text)) {
    why = L"it holds no list";
    return false;
  }
  return Parse(text, why);
}

bool PackageList::Parse(const std::string& text, std::wstring& why) {
  m_files.clear();
  std::map<std::wstring, rook::Sha256Digest> files;
  size_t start = 0;
  size_t number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    ++number;
    const std::wstring where = L"line " + std::to_wstring(number);
    if (number == 1) {
      if (line != kHeader) {
        why = L"it does not begin with \"" + std::wstring(kHeader, kHeader + sizeof kHeader - 1) + L"\"";
        return false;
      }
      continue;
    }
    rook::Sha256Digest digest{};
    std::wstring path;
    std::wstring normal;
    if (line.size() < 67 || line.compare(64, 2, "  ") != 0 || !rook::ParseSha256(line.substr(0, 64), digest) ||
        !Utf8ToWide(line.substr(66), path)) {
      why = where + L" is not a digest and a path";
      return false;
    }
    if (!NormalPackagePath(path, normal)) {
      why = where + L" names no file below the package: " + path;
      return false;
    }
    if (!files.emplace(normal, digest).second) {
      why = where + L" names a file a second time: " + path;
      return false;
    }
  }
  if (number == 0) {
    why = L"it is empty";
    return false;
  }
  m_files.swap(files);
  return true;
}

const rook::Sha256Digest* PackageList::Find(const std::wstring& relativePath) const {
  std::wstring normal;
  if (!NormalPackagePath(relativePath, normal)) return nullptr;
  const auto found = m_files.find(normal);
  return found == m_files.end() ? nullptr : &found->second;
}
