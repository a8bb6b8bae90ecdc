/*
 * Starts from the plug-in that a MIME type lookup finds in the registry, as a browser would, and
 * compares it with the folder and hive the caller expects. ExpectRegistration returns the ID it
 * found, from which callers build the key they look for after an uninstall.
 * ExpectPluginLoadsFromRegistration then loads the DLL at the registered path into the test
 * process and unloads it again. A new version number has to be changed here in three forms: the
 * registry text, the four numbers and the version resource's text.
 */
#include "tests/installer/PluginChecks.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "host/Browser.h"
#include "host/PluginModule.h"
#include "host/PluginRegistry.h"
#include "tests/installer/WindowsTools.h"
#include "tests/util/TempFolder.h"

namespace installer_testing {

namespace {

const wchar_t kMimeType[] = L"application/Halvane";

bool Contains(const std::wstring& text, const std::wstring& piece) {
  return text.find(piece) != std::wstring::npos;
}

}  // namespace

const wchar_t* const kShippedFiles[3] = {L"npVistrel.dll", L"Scribe.dll",
                                         L"QelCameraInterface.dll"};

bool ShipsVirtualCamera() { return VISTREL_SHIPS_VIRTUAL_CAMERA != 0; }

const wchar_t* ShippedSdkName() {
  return ShipsVirtualCamera() ? L"virtual camera" : L"vendor's camera SDK";
}

std::string Narrow(const std::wstring& text) { return testing_util::ToAnsi(text); }

// Checks with EXPECT throughout, since gtest's ASSERT macros cannot be used in a function that
// returns a value.
std::wstring ExpectRegistration(HKEY hive, const std::wstring& folder) {
  host::RegisteredPlugin found;
  EXPECT_TRUE(host::FindRegisteredPlugin(kMimeType, &found)) << "no plug-in registered";
  // Without an ID the key below would be MozillaPlugins itself, and each read would add a
  // misleading failure.
  if (found.id.empty()) return std::wstring();
  EXPECT_EQ(found.hive, hive);
  EXPECT_TRUE(SameText(found.path, folder + L"\\npVistrel.dll")) << Narrow(found.path);
  EXPECT_EQ(found.id.find(L'@'), 0u) << "plug-in IDs have the form @domain/name";

  const std::wstring key = L"Software\\MozillaPlugins\\" + found.id;
  EXPECT_TRUE(Contains(ReadString(hive, key, L"Description"), ShippedSdkName()));
  EXPECT_EQ(ReadString(hive, key, L"ProductName"), L"npVistrel");
  EXPECT_FALSE(ReadString(hive, key, L"Vendor").empty());
  EXPECT_EQ(ReadString(hive, key, L"Version"), L"3.0.47.0");
  // The registry splits key names at backslashes only, so application/Halvane is one key under
  // MimeTypes.
  const std::wstring mime = key + L"\\MimeTypes\\application/Halvane";
  EXPECT_EQ(ReadString(hive, mime, L"Suffixes"), L"rts");
  EXPECT_FALSE(ReadString(hive, mime, L"Description").empty());

  const HKEY otherHive = hive == HKEY_CURRENT_USER ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  EXPECT_FALSE(KeyExists(otherHive, key));
  return found.id;
}

void ExpectPluginLoadsFromRegistration(const std::wstring& folder, bool simulatorExpected) {
  host::RegisteredPlugin found;
  ASSERT_TRUE(host::FindRegisteredPlugin(kMimeType, &found));
  {
    // The block destroys the module, and then the browser it was initialised with, before the
    // check that the DLL is gone.
    host::Browser browser;
    host::PluginModule module;
    std::string error;
    ASSERT_TRUE(module.Load(found.path, &error)) << error;
    const WORD expected[4] = {3, 0, 47, 0};
    EXPECT_TRUE(std::equal(expected, expected + 4, module.VersionInfo().fileVersion));
    EXPECT_EQ(module.VersionInfo().fileVersionText, "3, 0, 47, 0");
    EXPECT_EQ(module.VersionInfo().mimeType, "application/Halvane");
    // Windows can satisfy an import with a DLL of the same name from elsewhere, and the test
    // program's own folder holds a QelCameraInterface.dll too.
    for (const wchar_t* file : kShippedFiles)
      EXPECT_TRUE(SameText(LoadedModuleFolder(file), folder))
          << Narrow(file) << " from " << Narrow(LoadedModuleFolder(file));
    const bool simulator =
        GetProcAddress(GetModuleHandleW(L"QelCameraInterface.dll"), "QelSim_Reset") != nullptr;
    EXPECT_EQ(simulator, simulatorExpected) << "the other camera SDK was installed";

    ASSERT_EQ(module.GetEntryPoints(), NPERR_NO_ERROR);
    ASSERT_EQ(module.Initialize(browser), NPERR_NO_ERROR);
    EXPECT_EQ(module.Shutdown(), NPERR_NO_ERROR);
    // Read after Shutdown, so that what the plug-in failed to give back counts.
    EXPECT_EQ(browser.Problems(), "");
  }
  ASSERT_EQ(GetModuleHandleW(L"npVistrel.dll"), nullptr) << "still loaded: cannot uninstall";
}

void ExpectNoRegistration() {
  host::RegisteredPlugin found;
  EXPECT_FALSE(host::FindRegisteredPlugin(kMimeType, &found)) << Narrow(found.path);
}

KeptOperationLog::~KeptOperationLog() {
  if (!log_.empty()) DeleteFileW(log_.c_str());
  // RemoveDirectoryW fails on a folder that is not empty, so other logs survive; ours has to go
  // first.
  if (madeFolder_) RemoveDirectoryW(folder_.c_str());
}

bool KeptOperationLog::Make(const std::wstring& name) {
  const std::wstring profile = EnvironmentValue(L"USERPROFILE");
  if (profile.empty()) return false;
  folder_ = profile + L"\\npVistrelLog";
  // False for a folder that was there already, which the destructor then leaves alone.
  madeFolder_ = CreateDirectoryW(folder_.c_str(), nullptr) != FALSE;
  log_ = folder_ + L"\\" + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L".log";
  return testing_util::WriteBytes(log_, "2026-01-05 09:00:00.000 [1:1] kept\r\n");
}

}  // namespace installer_testing
