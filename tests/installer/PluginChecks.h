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

// A log in %USERPROFILE%\npVistrelLog, as a user who ran the plug-in before
// has: an uninstall must leave it. It and a log folder made for it go when
// the object does.
class KeptOperationLog {
 public:
  KeptOperationLog() = default;
  ~KeptOperationLog();
  KeptOperationLog(const KeptOperationLog&) = delete;
  KeptOperationLog& operator=(const KeptOperationLog&) = delete;

  // name: the test's, made unique per process; false when it cannot be written.
  bool Make(const std::wstring& name);
  const std::wstring& path() const { return log_; }

 private:
  std::wstring folder_;
  bool madeFolder_ = false;
  std::wstring log_;
};

}  // namespace installer_testing
