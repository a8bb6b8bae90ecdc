// Which installer put npVistrel on this PC, from the installers' own
// records: the MSI package's product, found by its UpgradeCode, and the
// setup program's Uninstall entries (HKLM for all users, HKCU for the
// current user). They decide what "install again" means: an MSI install is
// mended by its repair, since a plain msiexec /i of an installed product
// does nothing and its programs-list entry offers no Repair.
#pragma once

#include <string>
#include <vector>

#include "tools/doctor/RegistryPlaces.h"

namespace doctor {

struct InstallRecords {
  std::wstring msiProductCode;  // "{...}", "" when the package is not installed
  std::wstring msiFolder;       // its InstallLocation ("" when it has none)
  std::wstring setupAllUsersFolder;    // the setup program's, "" when none
  std::wstring setupCurrentUserFolder;
};

// The MSI's product from Windows Installer; the setup program's entries
// from the places (the ones 32-bit browsers read, as the setup program
// writes its keys in the 32-bit view).
InstallRecords ReadInstallRecords(const std::vector<RegistryPlace>& places);

// The product code of the installed MSI package, "" when there is none.
std::wstring InstalledMsiProductCode();

// What to do when shipped files are missing or damaged: for an MSI install
// "repair the MSI install as administrator: msiexec /fa {code}", else "run
// the installer again"; and when its registry entries are.
std::string ReinstallFilesTodo();
std::string ReinstallEntriesTodo();

}  // namespace doctor
