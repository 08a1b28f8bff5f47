/*
 * Lays out a driver package in a temporary folder and reads back what the programs started from it
 * have recorded. The options decide which programs are copied and which marker files lie beside
 * them. The log's path travels in an environment variable that child processes inherit, so a
 * ScopedToolLog must exist before they are started.
 */
#include "support/DriverPackage.h"

#include <sstream>

namespace orvotest {

DriverPackage::DriverPackage(const DriverPackageOptions& options) {
  m_folder = m_temp.Path() + "pkg with space\\";
  const std::string bin = BinDir();
  MakeFolders(m_folder + "DrvResource\\VNIO2\\");
  MakeFolders(KprtFolder());
  CopyFileTo(bin + "SetupHelper.exe", m_folder + "SetupHelper.exe");
  CopyFileTo(bin + "InstDrv.exe", m_folder + "DrvResource\\VNIO2\\InstDrv.exe");
  if (options.withVnio3) {
    MakeFolders(m_folder + "DrvResource\\VNIO3\\");
    CopyFileTo(bin + "InstDrv.exe", m_folder + "DrvResource\\VNIO3\\InstDrv.exe");
  }
  CopyFileTo(bin + "kpIns.exe", KprtFolder() + "kpIns.exe");
  CopyFileTo(bin + "KprtSvc.exe", KprtFolder() + "KprtSvc.exe");
  // An option that is switched off becomes an empty marker file next to kpIns.exe; the default
  // options write no marker at all.
  if (!options.kpInsRegisters) WriteTextFile(KprtFolder() + "kpIns.noregister", "");
  if (!options.kpInsRegistersClass) WriteTextFile(KprtFolder() + "kpIns.noclass", "");
  if (options.serviceLateStarts > 0) {
    WriteTextFile(KprtFolder() + "KprtSvc.late", std::to_string(options.serviceLateStarts) + "\n");
  }
}

DriverPackage::~DriverPackage() {
  // A COM-started service lingers for its idle time after the last release.
  const std::string server = KprtFolder() + "KprtSvc.exe";
  // Windows refuses to delete the file of a running program, so a successful delete shows that the
  // service has ended. It gives up after 200 tries 50 ms apart, about ten seconds.
  for (int i = 0; i < 200 && FileExists(server) && !::DeleteFileA(server.c_str()); ++i) ::Sleep(50);
}

// m_path is built from m_temp, so m_temp must stay declared before it.
ScopedToolLog::ScopedToolLog() : m_path(m_temp.Path() + "tools.log") {
  ::SetEnvironmentVariableA("ORVO_TOOL_LOG", m_path.c_str());
}

// This removes the variable and does not bring back an earlier value, so these objects must not be
// nested.
ScopedToolLog::~ScopedToolLog() { ::SetEnvironmentVariableA("ORVO_TOOL_LOG", nullptr); }

namespace {
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, '|')) fields.push_back(field);
  // getline yields nothing after a final '|', so "a|b|" would give two fields and pass for a note;
  // the added empty field keeps it a start.
  if (!line.empty() && line.back() == '|') fields.push_back("");
  return fields;
}
}  // namespace

std::vector<ScopedToolLog::Start> ScopedToolLog::Starts() const {
  std::vector<Start> starts;
  for (const auto& line : ReadLines(m_path)) {
    const auto fields = Fields(line);
    if (fields.size() == 3) starts.push_back({fields[0], fields[1], fields[2]});
  }
  return starts;
}

std::vector<std::string> ScopedToolLog::Notes(const std::string& exe) const {
  std::vector<std::string> notes;
  for (const auto& line : ReadLines(m_path)) {
    const auto fields = Fields(line);
    if (fields.size() == 2 && fields[0] == exe) notes.push_back(fields[1]);
  }
  return notes;
}

// Results are ignored, so missing keys are no error and this can run before a test as well as
// after it.
void RemoveHelperServiceRegistration() {
  ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VINTRAL\\KPRT");
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VINTRAL\\KPRT");
  const char clsid[] = "CLSID\\{BC50CF2A-E12C-4F18-90CE-714CC8600CEE}";
  ::RegDeleteTreeA(HKEY_CLASSES_ROOT, clsid);
  ::RegDeleteKeyA(HKEY_CLASSES_ROOT, clsid);
}

}  // namespace orvotest
