// What every installer must leave for the browser extension, checked the
// same way for the NSIS installer and the MSI package: each browser's key
// naming the relay's manifest in the install folder, and the manifest
// naming the host, the relay beside it and the extension, as the browser
// reads them; and after an uninstall, none of it.
#pragma once

#include <windows.h>

#include <string>

namespace installer_testing {

// The relay and its manifests, which every install puts into its folder.
extern const wchar_t* const kHostFiles[3];

// The four keys in hive (and not in the other one), naming the manifests in
// folder, each sound for its browser.
void ExpectHostRegistrations(HKEY hive, const std::wstring& folder);

// No key of the four in either hive.
void ExpectNoHostRegistrations();

// What an aborted run left: a left key would pass for the installer's.
void RemoveHostRegistrations();

}  // namespace installer_testing
