// What every installer must leave for a browser, checked the same way for the
// NSIS installer and the MSI package: the registration under
// Software\MozillaPlugins, and the plug-in found through it and loaded as a
// browser loads it, with its DLLs from the install folder.
#pragma once

#include <windows.h>

#include <string>

namespace installer_testing {

// The files that every install puts into its folder.
extern const wchar_t* const kShippedFiles[3];

// Which SDK the build ships, as the registration's Description names it.
bool ShipsVirtualCamera();
const wchar_t* ShippedSdkName();

// The plug-in's registration in hive (and not in the other one), naming
// folder\npVistrel.dll, with the product's values and the MIME type's key.
// Returns the registration's key name under Software\MozillaPlugins ("" when
// there is none, which fails the test).
std::wstring ExpectRegistration(HKEY hive, const std::wstring& folder);

// The registered plug-in loads from folder with its version resource (and so
// the MIME type a browser reads) intact, with Scribe.dll and the camera SDK
// from that folder too (the simulator or not, as said), initialises and shuts
// down without a leak; it is unloaded again afterwards, so that it can be
// uninstalled.
void ExpectPluginLoadsFromRegistration(const std::wstring& folder, bool simulatorExpected);

// Nothing left that would pass for an install: no registration for the MIME type.
void ExpectNoRegistration();

std::string Narrow(const std::wstring& text);

}  // namespace installer_testing
