#include "engine/CommandLine.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <utility>

#include "system/PathRoot.h"
#include "system/ProtectedFile.h"

namespace {

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring Trim(const std::wstring& text) {
  const size_t begin = text.find_first_not_of(L" \t");
  // All-blank text has to leave here, since substr throws when it is given npos as its start.
  if (begin == std::wstring::npos) return {};
  return text.substr(begin, text.find_last_not_of(L" \t") - begin + 1);
}

bool IsSwitch(const std::wstring& arg) { return !arg.empty() && (arg[0] == L'/' || arg[0] == L'-'); }

// "a, b,,c" -> a, b, c.
std::vector<std::wstring> SplitNames(const std::wstring& text) {
  std::vector<std::wstring> names;
  size_t from = 0;
  // The last piece has no comma, so its end is set to text.size() and from then becomes size + 1,
  // which ends the loop. In "a, b,,c" (size 7) the pieces start at 0, 2, 5 and 6; the one at 5 is
  // empty and is dropped.
  while (from <= text.size()) {
    size_t comma = text.find(L',', from);
    if (comma == std::wstring::npos) comma = text.size();
    const std::wstring name = Trim(text.substr(from, comma - from));
    if (!name.empty()) names.push_back(name);
    from = comma + 1;
  }
  return names;
}

// Written without blanks, in the form SplitNames reads back from the selection file.
std::wstring JoinNames(const std::vector<std::wstring>& names) {
  std::wstring text;
  for (const std::wstring& name : names) text += (text.empty() ? L"" : L",") + name;
  return text;
}

// The folder as the engine keeps it: full, ending in one backslash.
std::wstring AsFolder(std::wstring path) {
  // Slashes are turned first so that trailing ones are seen as backslashes below. The path must
  // not be empty, because back() is undefined then; callers pass only what IsFullPath accepted.
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  // A drive root keeps its backslash because the loop stops at three characters: "C:\" stays as it
  // is, while "C:/Tools//" becomes "C:\Tools\".
  if (path.back() != L'\\') path += L'\\';
  return path;
}

// Makes a file name full against the current folder. The selection files need this: the profile
// functions look for a bare file name in the Windows folder.
std::wstring FullFilePath(const std::wstring& path) {
  wchar_t full[MAX_PATH * 2] = {};
  const DWORD n = ::GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  // When the buffer is too small the call returns the size it needs, not a length, so such a
  // result means full was not filled and the path is kept as given.
  return n > 0 && n < MAX_PATH * 2 ? std::wstring(full) : path;
}

void Refuse(StartSwitches& switches, const std::wstring& why) {
  if (switches.error.empty()) switches.error = why;  // the first fault is the one to fix first
}

// A switch that takes a value as "/name=<value>".
bool TakeValue(StartSwitches& switches, const std::wstring& arg, bool hasValue, const std::wstring& value,
               const wchar_t* what, std::wstring& into) {
  // On failure the target keeps its former value and the fault is recorded; a value of blanks
  // counts as missing.
  if (!hasValue || Trim(value).empty()) {
    Refuse(switches, L"Missing value: " + arg + L" needs " + what);
    return false;
  }
  into = Trim(value);
  return true;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// A language id as Windows writes it: one to four hexadecimal digits, not 0 (the neutral language).
bool ParseLangId(const std::wstring& text, uint16_t& id) {
  if (text.empty() || text.size() > 4) return false;
  unsigned value = 0;
  for (const wchar_t c : text) {
    const int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                      : c >= L'a' && c <= L'f' ? c - L'a' + 10
                      : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                               : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  if (value == 0) return false;
  id = static_cast<uint16_t>(value);
  return true;
}

// Whole seconds, 0 to a day.
bool ParseSeconds(const std::wstring& text, uint32_t& seconds) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
  const unsigned long value = std::wcstoul(text.c_str(), nullptr, 10);
  if (value > kLargestMsiWaitSeconds) return false;
  seconds = static_cast<uint32_t>(value);
  return true;
}

std::wstring LangIdText(uint16_t id) {
  wchar_t text[5] = {};
  for (int i = 3; i >= 0; --i, id = static_cast<uint16_t>(id >> 4)) text[i] = L"0123456789ABCDEF"[id & 0xF];
  return text;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine) {
  std::vector<std::wstring> args;
  size_t at = 0;
  const size_t end = commandLine.size();
  // The program path: no backslash rules, and a quote only where it starts.
  if (at < end && commandLine[at] == L'"') {
    const size_t close = commandLine.find(L'"', at + 1);
    args.push_back(commandLine.substr(at + 1, close == std::wstring::npos ? std::wstring::npos : close - at - 1));
    at = close == std::wstring::npos ? end : close + 1;
  } else {
    while (at < end && !IsBlank(commandLine[at])) ++at;
    args.push_back(commandLine.substr(0, at));
  }
  // 0 outside a quoted part, 1 inside; 2 and 3 only while a run of quotes is counted.
  int quotes = 0;
  bool inArg = false;
  std::wstring arg;
  while (at < end) {
    const wchar_t c = commandLine[at];
    if (IsBlank(c) && quotes == 0) {
      if (inArg) args.push_back(std::exchange(arg, std::wstring()));
      inArg = false;
      ++at;
      continue;
    }
    inArg = true;
    if (c == L'\\') {
      size_t backslashes = 0;
      for (; at < end && commandLine[at] == L'\\'; ++at) ++backslashes;
      if (at < end && commandLine[at] == L'"') {
        arg.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          arg += L'"';
          ++at;
        }
      } else {
        arg.append(backslashes, L'\\');
      }
      continue;
    }
    if (c != L'"') {
      arg += c;
      ++at;
      continue;
    }
    // A run of quotes: the first opens or closes; each third in a row from an open part is a literal.
    ++quotes;
    for (++at; at < end && commandLine[at] == L'"'; ++at) {
      if (++quotes == 3) {
        arg += L'"';
        quotes = 0;
      }
    }
    if (quotes == 2) quotes = 0;
  }
  if (inArg) args.push_back(arg);
  return args;
}

StartSwitches ParseStartSwitches(const std::wstring& commandLine) {
  StartSwitches switches;
  const std::vector<std::wstring> args = SplitCommandLine(commandLine);
  const size_t count = args.size();
  bool appsGiven = false;
  bool quiet = false;
  bool passive = false;
  for (size_t i = 1; i < count; ++i) {
    const std::wstring& arg = args[i];
    const std::wstring lower = Lower(arg);
    // The first versions' switches, exactly as they always counted.
    if (lower == L"-u") {
      switches.uninstall = true;
      continue;
    }
    if (lower == L"-s") {
      quiet = true;
      continue;
    }
    if (lower == L"-a") {
      switches.selectAll = true;
      continue;
    }
    if (!IsSwitch(arg)) {
      Refuse(switches, L"Not a switch: " + arg);
      continue;
    }
    const size_t equals = lower.find(L'=');
    const bool hasValue = equals != std::wstring::npos;
    const std::wstring name = lower.substr(1, hasValue ? equals - 1 : std::wstring::npos);
    const std::wstring value = hasValue ? arg.substr(equals + 1) : std::wstring();
    if (!hasValue && (name == L"?" || name == L"help" || name == L"h")) {
      switches.help = true;
    } else if (!hasValue && (name == L"quiet" || name == L"q")) {
      quiet = true;
    } else if (!hasValue && name == L"passive") {
      passive = true;
    } else if (!hasValue && (name == L"uninstall" || name == L"x")) {
      switches.uninstall = true;
    } else if (!hasValue && name == L"repair") {
      switches.repair = true;
    } else if (!hasValue && name == L"norestart") {
      switches.noRestart = true;
    } else if (name == L"log") {
      // "/log <file>", as the installers deployment tools know; "/log=<file>" as the other values.
      std::wstring file = value;
      if (!hasValue && i + 1 < count && !IsSwitch(args[i + 1])) file = args[++i];
      if (TakeValue(switches, arg, hasValue || !file.empty(), file, L"a file name", switches.logPath)) {
        switches.logPath = FullFilePath(switches.logPath);
      }
    } else if (name == L"apps") {
      std::wstring list;
      if (TakeValue(switches, arg, hasValue, value, L"application names", list)) {
        switches.apps = SplitNames(list);
        appsGiven = true;
        if (switches.apps.empty()) Refuse(switches, L"Missing value: " + arg + L" needs application names");
      }
    } else if (name == L"dir") {
      std::wstring folder;
      if (TakeValue(switches, arg, hasValue, value, L"a folder", folder)) {
        // A relative folder would follow the caller's current folder, for a deployment agent usually the
        // system folder.
        if (rook::IsFullPath(folder)) {
          switches.dir = AsFolder(folder);
        } else {
          Refuse(switches, L"Not a full path: " + arg + L" needs a folder such as C:\\Tools\\Orvo Suite III");
        }
      }
    } else if (name == L"saveinf") {
      if (TakeValue(switches, arg, hasValue, value, L"a file name", switches.saveInf)) {
        switches.saveInf = FullFilePath(switches.saveInf);
      }
    } else if (name == L"loadinf") {
      if (TakeValue(switches, arg, hasValue, value, L"a file name", switches.loadInf)) {
        switches.loadInf = FullFilePath(switches.loadInf);
      }
    } else if (name == L"msiwait") {
      std::wstring seconds;
      if (TakeValue(switches, arg, hasValue, value, L"a number of seconds", seconds) &&
          !ParseSeconds(seconds, switches.msiWaitSeconds)) {
        Refuse(switches, L"Not a number of seconds: " + arg + L" needs 0 to 86400");
      }
    } else if (name == L"lang") {
      std::wstring id;
      if (TakeValue(switches, arg, hasValue, value, L"a language id such as 0407", id) &&
          !ParseLangId(id, switches.langId)) {
        Refuse(switches, L"Not a language id: " + arg + L" needs one such as 0407 (German) or 0419 (Russian)");
      }
    } else {
      Refuse(switches, L"Unknown switch: " + arg);
    }
  }

  // Silent wins where both were given: the refusal of the command line is then told in the log alone.
  switches.display = quiet ? DisplayLevel::kSilent : passive ? DisplayLevel::kPassive : DisplayLevel::kFull;
  if (quiet && passive) Refuse(switches, L"/quiet and /passive cannot be combined");
  if (switches.selectAll && appsGiven) Refuse(switches, L"-a and /apps= cannot be combined");
  if (switches.uninstall && (!switches.dir.empty() || !switches.saveInf.empty() || !switches.loadInf.empty())) {
    Refuse(switches, L"/dir=, /saveinf= and /loadinf= apply to an install, not to /uninstall");
  }
  // A repair takes what is installed, where it is installed: a choice of its own would be another install.
  if (switches.repair && switches.uninstall) Refuse(switches, L"/repair and /uninstall cannot be combined");
  if (switches.repair && (switches.selectAll || appsGiven || !switches.dir.empty() || !switches.saveInf.empty() ||
                          !switches.loadInf.empty())) {
    Refuse(switches,
           L"/repair takes every installed application where it is installed: -a, /apps=, /dir=, /saveinf= and "
           L"/loadinf= cannot be combined with it");
  }
  return switches;
}

StartSwitches ReadStartSwitches() { return ParseStartSwitches(::GetCommandLineW()); }

namespace {
constexpr wchar_t kInfSection[] = L"Selection";
}  // namespace

void ApplySelectionFile(StartSwitches& switches) {
  if (switches.loadInf.empty() || !switches.error.empty()) return;
  const std::wstring& file = switches.loadInf;
  // The profile functions read a missing file as an empty one: whether it is there and readable is asked first.
  const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Refuse(switches,
           L"Cannot read the /loadinf= file " + file + L" (system error " + std::to_wstring(::GetLastError()) + L")");
    return;
  }
  ::CloseHandle(handle);
  wchar_t apps[4096] = {};
  wchar_t dir[MAX_PATH * 2] = {};
  const DWORD appsLength = ::GetPrivateProfileStringW(kInfSection, L"Apps", L"", apps, 4096, file.c_str());
  ::GetPrivateProfileStringW(kInfSection, L"Dir", L"", dir, MAX_PATH * 2, file.c_str());
  if (appsLength == 0 && dir[0] == L'\0') {
    Refuse(switches, L"The /loadinf= file " + file + L" holds no selection ([Selection] with Apps= and Dir=)");
    return;
  }
  if (switches.apps.empty() && !switches.selectAll) switches.apps = SplitNames(apps);
  const std::wstring folder = Trim(dir);
  if (switches.dir.empty() && !folder.empty()) {
    if (!rook::IsFullPath(folder)) {
      Refuse(switches, L"The /loadinf= file " + file + L" names no full install folder: " + folder);
      return;
    }
    switches.dir = AsFolder(folder);
  }
}

bool WriteSelectionFile(const std::wstring& file, const std::vector<std::wstring>& apps, const std::wstring& dir) {
  // Written through our own handle, not by the profile functions, which open the name again and follow a
  // link there: the file is a plain one of one name, and missing folders only administrators may change.
  const rook::ScopedHandle handle = rook::CreatePlainFile(file);
  if (!handle) return false;
  // UTF-16 with its byte-order mark, which the profile functions read back with every character.
  const std::wstring text =
      L"\xFEFF[" + std::wstring(kInfSection) + L"]\r\nApps=" + JoinNames(apps) + L"\r\nDir=" + dir + L"\r\n";
  const DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  DWORD written = 0;
  return ::WriteFile(handle.Get(), text.data(), size, &written, nullptr) && written == size;
}

void CheckLanguageId(StartSwitches& switches, bool (*hasLanguageFile)(uint16_t id)) {
  if (switches.langId == 0 || !switches.error.empty() || hasLanguageFile(switches.langId)) return;
  Refuse(switches, L"No language file for /lang=" + LangIdText(switches.langId) +
                       L": LangFiles\\VnMultiLang.ini names none for it, or its file is missing");
}

bool SameAppName(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

void CheckAppNames(StartSwitches& switches, const std::vector<std::wstring>& known) {
  for (const std::wstring& name : switches.apps) {
    bool found = false;
    for (const std::wstring& valid : known) found = found || SameAppName(name, valid);
    if (found) continue;
    std::wstring valid;
    for (const std::wstring& knownName : known) valid += (valid.empty() ? L"" : L", ") + knownName;
    Refuse(switches, L"Unknown application: " + name + L"; valid names: " + (valid.empty() ? L"none" : valid));
    return;
  }
}

std::vector<bool> StartSelection(const StartSwitches& switches, const std::vector<AppRow>& rows) {
  std::vector<bool> checked(rows.size(), false);
  // A repair's marks are its plan's, which knows the registered applications (ResolveSelection).
  if (switches.repair) return checked;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!switches.apps.empty()) {
      for (const std::wstring& name : switches.apps) checked[i] = checked[i] || SameAppName(name, rows[i].name);
    } else if (switches.uninstall) {
      // Nobody to tick a row: everything installed goes.
      checked[i] = !switches.MayAsk();
    } else if (switches.selectAll && !switches.MayAsk()) {
      checked[i] = true;
    } else {
      // Plain code-unit order, as the suite has always compared its versions: 1.10 sorts below 1.9.
      checked[i] = rows[i].installedVersion.empty() || rows[i].version > rows[i].installedVersion;
    }
  }
  return checked;
}

std::vector<std::wstring> NamesNotOffered(const StartSwitches& switches, const std::vector<AppRow>& rows) {
  std::vector<std::wstring> missing;
  for (const std::wstring& name : switches.apps) {
    bool listed = false;
    for (const AppRow& row : rows) listed = listed || SameAppName(name, row.name);
    if (!listed) missing.push_back(name);
  }
  return missing;
}

const std::vector<HelpRow>& SwitchHelpRows() {
  static const std::vector<HelpRow> rows = {
      {L"/?, /help, -h",
       L"print this help (switches, exit codes, where the log goes) and change nothing; with no console it shows in a "
       L"message box"},
      {L"/quiet, /q, -s",
       L"silent: no window, no message box, never a restart; without /apps= or -a it installs what is not installed "
       L"or is older than the package"},
      {L"/passive",
       L"the window shows the run's progress, asks nothing, shows no popup, never restarts and closes itself at the "
       L"end"},
      {L"/uninstall, /x, -u",
       L"uninstall: with /quiet or /passive everything installed (or the /apps= names), in the window what the user "
       L"checks"},
      {L"/repair",
       L"install the central application and every installed application again at the package's version and "
       L"renew the suite's registration, shortcuts and uninstaller copy; the suite must be installed"},
      {L"-a", L"with /quiet or /passive: install every application of the package"},
      {L"/norestart", L"never restart; in the window the restart question is not asked"},
      {L"/log <file>", L"the run log goes to this file (missing folders are made) instead of the temporary folder"},
      {L"/apps=<name>,<name>...",
       L"exactly these applications (their Name in the package, any case) instead of -a or the window's default "
       L"check marks; an unknown name refuses the run"},
      {L"/dir=<folder>", L"the install folder (a full path), in place of the default or the recorded one"},
      {L"/saveinf=<file>", L"when the install starts, write its selection and install folder to this INI file"},
      {L"/loadinf=<file>",
       L"take the selection and install folder from such a file (/apps= and /dir= beside it win); an unreadable "
       L"file refuses the run"},
      {L"/msiwait=<seconds>",
       L"before each application's setup, wait at most this long (default 600) while another installation keeps "
       L"Windows Installer busy; past it the run stops with 1618"},
      {L"/lang=<langid>",
       L"the language of the window and its popups (a language id such as 0407 or 0419) instead of version.ini's "
       L"or the system's; an id the package has no language file for refuses the run"},
  };
  return rows;
}

const std::vector<HelpRow>& ExitCodeHelpRows() {
  static const std::vector<HelpRow> rows = {
      {L"0",
       L"a run did everything asked and no restart is pending (a full uninstall whose data folder went at "
       L"once), or there was nothing to do; /? printed the help"},
      {L"3010",
       L"a run did everything asked; Windows must restart before the setup program runs again (its "
       L"pending-restart marker is in place): a silent run, or a window run where the user answered No"},
      {L"1641", L"window: a run did everything asked, and the user chose to restart (the restart was started)"},
      {L"112",
       L"a drive lacks room: before the run, the install folder's drive for the window's Space required or "
       L"the data folder's drive for the uninstaller copy (nothing was changed); or during the run, an "
       L"application's setup failed on an install folder's drive without room for it, or the uninstaller copy "
       L"ran out of space (the previous copy, the uninstall entry and the shortcuts stay as they were, no "
       L"partial copy is left); the log and the window name the drive"},
      {L"1602", L"window: left without a run (Leave, the close button)"},
      {L"1603",
       L"a run ended with at least one application whose install or uninstall failed; or the suite's "
       L"uninstaller could not be copied whole into the data folder (the uninstall entry and the shortcuts "
       L"are then left as they were); or the suite's running programs could not be closed, the common data "
       L"folder could not be made or opened, or the install folder is not on a local fixed disk or lies in a "
       L"folder others than administrators can change (nothing was changed then); or the program is built with "
       L"a package signer and a program or library of the package, or a file beside it, is not on the package's "
       L"signed list as it is, or the program or library is not validly signed with that signer's certificate "
       L"(that file never runs; before the run nothing was changed, during the run its application failed); or, "
       L"with /quiet or /passive, every application /apps= names is hidden on this machine by its support "
       L"library (nothing was changed then)"},
      {L"1605",
       L"uninstall asked for (-u), and the suite is not installed (no application registered in the suite "
       L"key, and no installed-programs entry of the suite; an entry alone is removed by the uninstall); or "
       L"/repair, and no application is registered in the suite key"},
      {L"1618",
       L"another instance of the setup program is running; or another installation kept Windows Installer busy "
       L"past /msiwait= before an application's setup, or an application's setup still ended with 1618 after two "
       L"retries (the run stopped there: what it installed before stays, and when nothing had run no restart is "
       L"pending)"},
      {L"1633", L"the board is not supported"},
      {L"1639",
       L"the command line is refused: an unknown switch, a missing value, switches that contradict each "
       L"other, an unknown application name, an unreadable /loadinf= file or a /lang= id without a language "
       L"file (nothing was changed)"},
      {L"3017",
       L"a restart is pending from an earlier run: nothing was done (a pending-restart marker stamped with "
       L"an earlier start of Windows is stale: the log says so, it is deleted and the run goes on)"},
  };
  return rows;
}

std::wstring StartSwitchesHelp() {
  constexpr size_t kColumn = 26;
  std::wstring text = L"Orvo Suite III Setup\r\n\r\nUsage: Setup.exe [switches]\r\n\r\n";
  text += L"Switches (with / or -, in any case and order; -u, -s and -a only as written):\r\n";
  for (const HelpRow& row : SwitchHelpRows()) {
    std::wstring first = row.first;
    if (first.size() < kColumn - 3) first.resize(kColumn - 3, L' ');
    text += L"  " + first + L" " + row.meaning + L"\r\n";
  }
  text += L"\r\nExit codes:\r\n";
  for (const HelpRow& row : ExitCodeHelpRows()) {
    std::wstring first = row.first;
    first.resize(6, L' ');
    text += L"  " + first + row.meaning + L"\r\n";
  }
  text +=
      L"\r\nLog: %TEMP%\\Orvo Suite III Setup_<yyyyMMddHHmmss>.log (one per run; for SYSTEM usually "
      L"C:\\Windows\\Temp), or the /log file.\r\n\r\nExamples:\r\n"
      L"  Setup.exe /quiet /log C:\\Logs\\orvo-install.log\r\n"
      L"  Setup.exe /passive /apps=FanTuner,HwMonitor \"/dir=D:\\Tools\\Orvo Suite III\"\r\n"
      L"  \"C:\\ProgramData\\VINTRAL\\Orvo Suite III\\Setup.exe\" /uninstall /quiet\r\n"
      L"  Setup.exe /repair /quiet /log C:\\Logs\\orvo-repair.log\r\n";
  return text;
}
