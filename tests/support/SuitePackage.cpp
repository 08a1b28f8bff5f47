/*
 * Lays out a suite package on disk from the build output: the constructor copies the program parts
 * the options ask for, and the applications are added afterwards. Everything is written through
 * the one FixturePackage, which also supplies the path of the setup program.
 */
#include "support/SuitePackage.h"

#include "fileutl/WinFileFind.h"

namespace orvotest {

SuitePackage::SuitePackage(const SuitePackageOptions& options) : m_package(options.quickSetup, options.version) {
  if (!options.langId.empty()) {
    // The version is written again beside langid, because this text is the whole content of
    // version.ini.
    m_package.WriteFile("version.ini",
                        "[common]\r\nversion=" + options.version + "\r\nlangid=" + options.langId + "\r\n");
  }
  m_package.CopyProduct("VnAcpi.dll", "VnAcpi.dll");
  if (!options.vnAcpiIni.empty()) m_package.WriteFile("VnAcpi.ini", options.vnAcpiIni);
  if (options.withDrivers) {
    m_package.CopyProduct("SetupHelper.exe", "SetupHelper.exe");
    // One InstDrv.exe from the build serves both driver folders.
    m_package.CopyProduct("InstDrv.exe", "DrvResource\\VNIO2\\InstDrv.exe");
    m_package.CopyProduct("InstDrv.exe", "DrvResource\\VNIO3\\InstDrv.exe");
    m_package.CopyProduct("kpIns.exe", "DrvResource\\KPRT\\kpIns.exe");
    m_package.CopyProduct("KprtSvc.exe", "DrvResource\\KPRT\\KprtSvc.exe");
    m_package.CopyProduct("WmiProbe.dll", "DrvResource\\WmiProbe.dll");
  }
  if (options.withLanguages) CopyProductTree(m_package, "LangFiles");
  if (options.withSkin) CopyProductTree(m_package, "ImageResource");
}

void SuitePackage::AddStandardApps(const std::function<std::string(const std::string& name)>& substituteLines) {
  auto add = [&](const std::string& name, const std::string& version, const std::string& lines) {
    // An empty std::function throws when called, so it is tested first; without it the
    // applications get no extra lines.
    const std::string knobs = substituteLines ? substituteLines(name) : std::string();
    m_package.AddApp(FixtureApp(name, AppSetupIniText(name, version, lines, knobs)));
  };
  add("Keystone", "3.00.12", "Size=40MB\r\n");
  add("Alpha", "1.0", "DisplayName=Orvo Alpha\r\nSize=10MB\r\n");
  add("Beta", "2.0", "DisplayName=Orvo Beta\r\nSize=12.5MB\r\n");
  // Only Gamma carries DowngradeNotify, which lets a test compare it with applications that lack
  // it.
  add("Gamma", "1.5", "DisplayName=Orvo Gamma\r\nSize=7MB\r\nDowngradeNotify=1\r\n");
}

bool CopyProductTree(FixturePackage& package, const std::string& binFolder) {
  bool ok = true;
  rook::WinDirTraverser walk;
  const std::string top = BinDir() + binFolder;
  walk.Open(top, true);
  for (; !walk.IsEnd(); walk.Next()) {
    const WIN32_FIND_DATAA& entry = walk.GetData();
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // Cutting top off the found folder leaves the part below binFolder. For n.png in the button
    // folder of ImageResource this gives "ImageResource\button\n.png", used both as source and as
    // target.
    const std::string relative = binFolder + walk.GetFolder().substr(top.size()) + "\\" + entry.cFileName;
    // The copy stands before "&& ok", so one failure does not stop the remaining files from being
    // copied. A walk that finds no files returns true.
    ok = package.CopyProduct(relative, relative) && ok;
  }
  return ok;
}

}  // namespace orvotest
