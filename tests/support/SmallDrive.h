#pragma once
// A small drive of its own for tests of a full disk: a tmpfs mounted by the test (the tests run as root)
// and seen by Wine as a drive letter (a link in the prefix's dosdevices). Unmounted and its letter removed
// when the object goes, whatever the test did.

#include <cstdint>
#include <string>

namespace orvotest {

class SmallDrive {
public:
  SmallDrive(char letter, uint64_t kb);
  ~SmallDrive();
  SmallDrive(const SmallDrive&) = delete;
  SmallDrive& operator=(const SmallDrive&) = delete;

  // False when it could not be made; Error() says why.
  bool Ready() const { return m_error.empty(); }
  const std::string& Error() const { return m_error; }
  // "M:\"
  std::string Root() const { return std::string(1, m_letter) + ":\\"; }

private:
  // Runs a shell command line on the host; its exit status, or -1 when it did not end in time.
  int RunShell(const std::string& command);

  char m_letter;
  std::string m_scratch;     // Unix folder for the shell's status file
  std::string m_mountPoint;  // Unix path of the mount
  std::string m_link;        // Unix path of the drive letter's link
  bool m_mounted = false;
  std::string m_error;
};

// Points the common application data folder (where the data folder lies) to folder for the test's
// programs of this bitness (their shell reads the registry's value first); the previous value comes back
// when the object goes.
class CommonAppDataAt {
public:
  explicit CommonAppDataAt(const std::string& folder);
  ~CommonAppDataAt();
  CommonAppDataAt(const CommonAppDataAt&) = delete;
  CommonAppDataAt& operator=(const CommonAppDataAt&) = delete;

private:
  std::string m_previous;
  bool m_hadValue = false;
};

}  // namespace orvotest
