#include "text/VnMultiLang.h"

#include <windows.h>

#include <cstring>

#include "system/FileExists.h"
#include "system/IniAccess.h"
#include "system/ProgramPath.h"
#include "system/TextConv.h"

namespace gs {
namespace {

// The default of every read; a value that reads exactly like this counts as missing.
constexpr char kNotFound[] = "Error 737";
constexpr wchar_t kNotFoundW[] = L"Error 737";
constexpr char kEnglish[] = "English";

// A language's name becomes a folder and a file name below LangFiles: one that names anything else (a
// separator, a drive, "..", a device path) counts as missing.
bool IsBareName(const std::string& name) {
  if (name == "." || name == "..") return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr) return false;
  }
  return true;
}

}  // namespace

VnMultiLang& VnMultiLang::GetInstance() {
  static VnMultiLang instance;
  return instance;
}

// The folder is fixed here rather than on the first lookup, so that worker threads only ever read it.
VnMultiLang::VnMultiLang() : m_langId(::GetSystemDefaultLangID()), m_moduleFolder(GetProgramFolder()) {}

bool VnMultiLang::LangNameOf(uint16_t id, std::string& found) const {
  IniAccessor index;
  index.Open(m_moduleFolder + "LangFiles\\VnMultiLang.ini");

  char fullKey[5] = {};
  ToHexDigits(id, fullKey, 4);
  std::string name = kNotFound;
  index.ReadString("Languages", fullKey, kNotFound, name);
  if (name != kNotFound && IsBareName(name)) {
    found = name;
    return true;
  }

  // The primary language alone: its low 8 bits as two digits.
  char primaryKey[3] = {};
  ToHexDigits(id & 0x3FF, primaryKey, 2);
  name = kNotFound;
  index.ReadString("Languages", primaryKey, kNotFound, name);
  if (name == kNotFound || !IsBareName(name)) return false;
  found = name;
  return true;
}

std::string VnMultiLang::GetLangName() {
  std::string name = kEnglish;
  (void)LangNameOf(GetLangId(), name);
  return name;
}

bool VnMultiLang::HasLanguageFile(uint16_t id) const {
  std::string name;
  return LangNameOf(id, name) && !name.empty() &&
         rook::FileExists(ToWideString(m_moduleFolder + "LangFiles\\" + name + "\\" + name + ".ini"));
}

std::string VnMultiLang::GetLangFilePath() {
  const std::string name = GetLangName();
  return m_moduleFolder + "LangFiles\\" + name + "\\" + name + ".ini";
}

std::string VnMultiLang::GetEnglishFolder() { return m_moduleFolder + "LangFiles\\English\\"; }

std::wstring VnMultiLang::GetText(const std::wstring& key) {
  std::wstring text = ReadIniStringW(ToWideString(GetLangFilePath()), L"Translations", key, kNotFoundW);
  if (text != kNotFoundW) return text;
  text = ReadIniStringW(ToWideString(GetEnglishFolder() + "English.ini"), L"Translations", key, kNotFoundW);
  if (text != kNotFoundW) return text;
  return key;
}

}  // namespace gs

std::wstring TranslateText(const std::wstring& key) { return gs::VnMultiLang::GetInstance().GetText(key); }
