/*
 * Builds a suite package on disk out of the test build's products. The constructor puts the setup
 * program, its icon and version.ini at the root, and later calls add application folders or single
 * files below it, making folders before writing into them. Paths are joined as plain text, so a
 * relative path uses backslashes and starts without one.
 */
#include "support/FixturePackage.h"

namespace orvotest {
namespace {

void MakeParentFolders(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  if (slash != std::string::npos) MakeFolders(path.substr(0, slash));
}

}  // namespace

std::string AppSetupIniText(const std::string& name, const std::string& version, const std::string& setupLines,
                            const std::string& substituteLines) {
  std::string text = "[Setup]\r\n";
  if (!name.empty()) text += "Name=" + name + "\r\n";
  if (!version.empty()) text += "Version=" + version + "\r\n";
  // The lines go in unchanged, so the last one must bring its own line end or the [Substitute]
  // header would be joined to it.
  text += setupLines;
  if (!substituteLines.empty()) text += "[Substitute]\r\n" + substituteLines;
  return text;
}

FixturePackage::FixturePackage(bool quickSetup, const std::string& version) {
  CopyFileTo(BinDir() + (quickSetup ? "SetupQuick.exe" : "Setup.exe"), SetupExe());
  CopyFileTo(BinDir() + "Setup.ico", Root() + "Setup.ico");  // beside the program, as in the shipped package
  WriteTextFile(Root() + "version.ini", "[common]\r\nversion=" + version + "\r\n");
}

std::string FixturePackage::AddApp(const FixtureApp& app) {
  const std::string appSetup = Root() + app.folder + "\\AppSetup\\";
  // Made in every case, so an application with neither description nor setup program still leaves
  // an empty folder for a test to fill.
  MakeFolders(appSetup);
  if (!app.ini.empty()) WriteTextFile(appSetup + "AppSetup.ini", app.ini);
  if (app.withSetup) CopyFileTo(BinDir() + kAppSetupSubExe, appSetup + "Setup.exe");
  if (!app.supportDll.empty()) {
    CopyFileTo(BinDir() + app.supportDll, appSetup + (app.supportAs.empty() ? app.supportDll : app.supportAs));
  }
  if (!app.setupIni.empty()) WriteTextFile(appSetup + "Setup.ini", app.setupIni);
  return appSetup;
}

bool FixturePackage::CopyProduct(const std::string& binFileName, const std::string& relativePath) {
  MakeParentFolders(Root() + relativePath);
  return CopyFileTo(BinDir() + binFileName, Root() + relativePath);
}

bool FixturePackage::WriteFile(const std::string& relativePath, const std::string& bytes) {
  MakeParentFolders(Root() + relativePath);
  return WriteTextFile(Root() + relativePath, bytes);
}

}  // namespace orvotest
