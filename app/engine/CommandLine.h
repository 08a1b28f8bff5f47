#pragma once
// The setup program's switches. Each argument after the program path is one switch, in any case and any
// order. The three of the first versions count only as written ("-u", "-s", "-a"; "-U" is "-u"); the
// others take "/" or "-" alike. An argument that is no switch of ours, a value that is missing, or two
// switches that contradict each other refuse the run (error says why): a deployment tool must never get
// a run it did not ask for.

#include <cstdint>
#include <string>
#include <vector>

// Standard installer exit code of a refused command line.
inline constexpr int kExitInvalidCommandLine = 1639;
// /msiwait=: how long each setup waits for Windows Installer unless told, and the most it may be told (a
// day: its milliseconds stay below INFINITE on every target).
inline constexpr uint32_t kDefaultMsiWaitSeconds = 600;
inline constexpr uint32_t kLargestMsiWaitSeconds = 86400;

// How the program may meet the person at the machine, decided once from the switches: full (the window,
// its popups and questions), passive (/passive: the window shows the run, asks nothing and closes itself)
// or silent (-s, /quiet, /q: nothing shows at all).
enum class DisplayLevel { kFull, kPassive, kSilent };

struct StartSwitches {
  bool uninstall = false;                      // -u, /uninstall, /x
  bool repair = false;                         // /repair: every installed application again, and the suite's
                                               // registration
  DisplayLevel display = DisplayLevel::kFull;  // -s, /quiet, /q: silent; /passive: passive
  bool selectAll = false;                      // -a
  bool help = false;                           // /?, /help, -h: print the switches, do nothing else
  bool noRestart = false;                      // /norestart
  std::wstring logPath;                        // /log <file>; empty: the temporary folder
  std::vector<std::wstring> apps;              // /apps=<name>,<name>: exactly these applications; empty: not given
  std::wstring dir;                            // /dir=<folder>: the install folder, ending in a backslash
  std::wstring saveInf;                        // /saveinf=<file>
  std::wstring loadInf;                        // /loadinf=<file>
  uint16_t langId = 0;                         // /lang=<langid>: the windows' language; 0 when not given
  uint32_t msiWaitSeconds = kDefaultMsiWaitSeconds;  // /msiwait=<seconds>: the longest wait for Windows
                                                     // Installer before each setup
  std::wstring error;                                // why the command line is refused; empty when it is not

  // The two questions every handler asks before it meets the person; nothing else reads the level.
  // Whether the program may ask the person anything: a question, a popup or a message box, each of
  // which waits for an answer (full only).
  [[nodiscard]] bool MayAsk() const { return display == DisplayLevel::kFull; }
  // Whether the program may show its window, which follows the run without waiting for anyone (full and
  // passive).
  [[nodiscard]] bool MayShow() const { return display != DisplayLevel::kSilent; }
};

// A command line split into its arguments by the system's own rules, the program path first: it ends at the
// next quote when it starts with one, otherwise at the first blank; after it, blanks outside quotes separate
// arguments, 2n backslashes before a quote are n backslashes and the quote opens or closes a quoted part,
// 2n+1 backslashes before a quote are n backslashes and a literal quote, and a run of quotes is counted as
// the system counts it (a quote closing a quoted part and the quote right after it give one literal quote).
// Split here rather than by the shell library, which start-up would otherwise load for this alone.
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

StartSwitches ParseStartSwitches(const std::wstring& commandLine);
// The switches of this process's own command line.
StartSwitches ReadStartSwitches();

// Takes the selection and folder that a /saveinf= file holds into switches, where the command line did not
// give them itself; an unreadable file refuses the run. Nothing happens without /loadinf=.
void ApplySelectionFile(StartSwitches& switches);
// Writes the selection (application names) and the install folder to file as /loadinf= reads them, the
// file replaced whole (as rook::CreatePlainFile opens it: never through a link or into a second name).
[[nodiscard]] bool WriteSelectionFile(const std::wstring& file, const std::vector<std::wstring>& apps,
                                      const std::wstring& dir);

// Refuses (in switches.error) a /lang= id for which hasLanguageFile finds no language file. Nothing happens
// without /lang=.
void CheckLanguageId(StartSwitches& switches, bool (*hasLanguageFile)(uint16_t id));

// The one comparison of application names wherever a name someone typed meets a record's: ordinal,
// case-insensitive, wide.
[[nodiscard]] bool SameAppName(const std::wstring& a, const std::wstring& b);

// Refuses (in switches.error) an /apps= name that is none of known (case-insensitive), naming the valid ones.
void CheckAppNames(StartSwitches& switches, const std::vector<std::wstring>& known);

// One listed application as the start-up sees it.
struct AppRow {
  std::wstring name;
  std::wstring version;           // the package's
  std::wstring installedVersion;  // empty when not installed
};

// Which rows start checked: /apps= names exactly those; otherwise an unattended uninstall and -a in an
// unattended install check all, a window uninstall none, and an install every row that is not installed
// or whose package version is greater (by code units, as the suite has always compared them). None for a
// repair, whose marks its plan decides.
std::vector<bool> StartSelection(const StartSwitches& switches, const std::vector<AppRow>& rows);
// The /apps= names no row shows: the package has them (CheckAppNames let them pass), but a support library
// hides them on this machine. Told, and when they are all that was asked, the run is no success.
std::vector<std::wstring> NamesNotOffered(const StartSwitches& switches, const std::vector<AppRow>& rows);

// The help text: usage, the switches, the exit codes and where the log goes.
std::wstring StartSwitchesHelp();

// The rows of the help's two tables, as the README shows them.
struct HelpRow {
  const wchar_t* first;  // switches, or an exit code
  const wchar_t* meaning;
};
const std::vector<HelpRow>& SwitchHelpRows();
const std::vector<HelpRow>& ExitCodeHelpRows();
