#pragma once
// Localisation: every text the windows show is looked up by its English key in the language files of
// the package folder (LangFiles beside the program), in the system's language or the one set at start.

#include <atomic>
#include <cstdint>
#include <string>

namespace gs {

class VnMultiLang {
public:
  // Created on first use (on the window thread, before any worker); lives until the process ends.
  static VnMultiLang& GetInstance();

  uint16_t GetLangId() const { return m_langId.load(); }
  void SetLangId(uint16_t id) { m_langId.store(id); }

  // Folder of the running program, ending in a backslash.
  std::string GetModuleFolder() const { return m_moduleFolder; }
  // Language name from LangFiles\VnMultiLang.ini (4-digit key, then 2-digit key); "English" without one. A
  // name that is no bare file name (a separator, a drive, "..") counts as none.
  std::string GetLangName();
  // The name the index gives id (4-digit key, then 2-digit key; an empty name is a name); false, and name
  // untouched, when it gives none.
  [[nodiscard]] bool LangNameOf(uint16_t id, std::string& name) const;
  // Whether the index names a language for id and that language's file is there.
  bool HasLanguageFile(uint16_t id) const;
  std::string GetLangFilePath();
  std::string GetEnglishFolder();
  // The chosen language's text, else the English text, else the key itself. Never fails.
  std::wstring GetText(const std::wstring& key);

  // Points the lookup at another package folder (ending in a backslash).
  void SetModuleFolderForTest(const std::string& folder) { m_moduleFolder = folder; }

private:
  VnMultiLang();

  std::atomic<uint16_t> m_langId;
  std::string m_moduleFolder;
};

}  // namespace gs

// The text to show for an English key.
std::wstring TranslateText(const std::wstring& key);
