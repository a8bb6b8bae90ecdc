// The installer as an engineer runs it on a counter PC, silently: the files
// and the registrations a browser reads (the plug-in's, and the relay's for
// the extension), the plug-in found through its registration and loaded as
// a browser loads it, and an uninstall that takes all of it away again but
// the user's operation logs.
#include <windows.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "host/PluginRegistry.h"
#include "tests/installer/HostRegistrationChecks.h"
#include "tests/installer/PluginChecks.h"
#include "tests/installer/WindowsTools.h"
#include "tests/util/TempFolder.h"

namespace {

using namespace installer_testing;

const wchar_t kMimeType[] = L"application/Halvane";
const wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\npVistrel";
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring SetupProgram() {
  std::string relative = VISTREL_SETUP_RELATIVE;
  std::replace(relative.begin(), relative.end(), '/', '\\');
  return ProgramFolder() + L"\\" + std::wstring(relative.begin(), relative.end());
}

bool Contains(const std::wstring& text, const std::wstring& piece) {
  return text.find(piece) != std::wstring::npos;
}

class InstallerTest : public ::testing::Test {
 protected:
  // A log folder with a log in it, as a user who ran the plug-in before has,
  // and no registration left.
  void SetUp() override {
    ASSERT_TRUE(keptLog_.Make(L"installer-test"));

    RemoveRegistrations();
    host::RegisteredPlugin stale;
    ASSERT_FALSE(host::FindRegisteredPlugin(kMimeType, &stale)) << Narrow(stale.path);
  }

  void TearDown() override {
    RemoveRegistrations();
    if (!folder_.empty()) testing_util::RemoveTree(folder_);
  }

  // What an aborted run left in the registry, before and after each test:
  // a left registration would pass for the installer's.
  static void RemoveRegistrations() {
    host::RegisteredPlugin left;
    for (int i = 0; i < 4 && host::FindRegisteredPlugin(kMimeType, &left); ++i)
      DeleteTree(left.hive, L"Software\\MozillaPlugins\\" + left.id);
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) DeleteTree(hive, kUninstallKey);
    RemoveHostRegistrations();
  }

  void Install(const std::wstring& options, HKEY hive, const std::wstring& folder) {
    hive_ = hive;
    folder_ = folder;
    testing_util::RemoveTree(folder);  // files left there would pass for installed ones
    ASSERT_FALSE(testing_util::Exists(folder));
    ASSERT_EQ(RunAndWait(L"\"" + SetupProgram() + L"\" " + options), 0);
    for (const wchar_t* file : kShippedFiles)
      EXPECT_TRUE(testing_util::IsFile(folder + L"\\" + file)) << Narrow(file);
    EXPECT_TRUE(testing_util::IsFile(folder + L"\\npvistrel-bridge.exe"));
    EXPECT_TRUE(testing_util::IsFile(folder + L"\\npvistrel-console.exe")) << "no doctor on the PC";
    for (const wchar_t* file : kHostFiles)
      EXPECT_TRUE(testing_util::IsFile(folder + L"\\" + file)) << Narrow(file);
  }

  // The registration a browser reads, in the hive of the install mode only,
  // and the installer's own Uninstall entry there.
  void ExpectRegistration() {
    pluginId_ = installer_testing::ExpectRegistration(hive_, folder_);
    // The bridge starts at the user's logon, from the install folder.
    EXPECT_TRUE(SameText(ReadString(hive_, kRunKey, L"npVistrelBridge"),
                         L"\"" + folder_ + L"\\npvistrel-bridge.exe\""))
        << Narrow(ReadString(hive_, kRunKey, L"npVistrelBridge"));
    EXPECT_TRUE(SameText(ReadString(hive_, kUninstallKey, L"InstallLocation"), folder_));
    EXPECT_TRUE(Contains(ReadString(hive_, kUninstallKey, L"DisplayName"), ShippedSdkName()));
    const HKEY otherHive = hive_ == HKEY_CURRENT_USER ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    EXPECT_FALSE(KeyExists(otherHive, kUninstallKey));
    ExpectHostRegistrations(hive_, folder_);
  }

  void ExpectPluginLoadsFromRegistration() {
    installer_testing::ExpectPluginLoadsFromRegistration(folder_, ShipsVirtualCamera());
  }

  // Runs the uninstaller the way the Uninstall entry names it. _?= keeps it
  // in place, so it ends only when it is done (without it NSIS runs a copy
  // from TEMP and returns at once); the running uninstaller itself is left.
  void UninstallAndExpectNothingLeft() {
    const std::wstring uninstall = ReadString(hive_, kUninstallKey, L"UninstallString");
    ASSERT_FALSE(uninstall.empty());
    ASSERT_EQ(RunAndWait(uninstall + L" /S _?=" + folder_), 0);

    for (const std::wstring& name : FolderEntries(folder_))
      EXPECT_TRUE(SameText(name, L"uninstall.exe")) << "left behind: " << Narrow(name);
    EXPECT_FALSE(KeyExists(hive_, L"Software\\MozillaPlugins\\" + pluginId_));
    EXPECT_FALSE(KeyExists(hive_, kUninstallKey));
    EXPECT_TRUE(ReadString(hive_, kRunKey, L"npVistrelBridge").empty()) << "the bridge no longer starts at logon";
    ExpectNoRegistration();
    ExpectNoHostRegistrations();
    EXPECT_TRUE(testing_util::IsFile(keptLog_.path())) << "the user's operation log went";
  }

  KeptOperationLog keptLog_;
  HKEY hive_ = nullptr;
  std::wstring folder_;
  std::wstring pluginId_;
};

// The folder given with /D= wins over the per-user default; a space in it
// must survive every command line and registry value it goes through.
TEST_F(InstallerTest, CurrentUserInstallIsFoundLoadedAndRemoved) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::wstring folder =
      std::wstring(temp) + L"npVistrel setup " + std::to_wstring(GetCurrentProcessId());
  ASSERT_NO_FATAL_FAILURE(Install(L"/S /CURRENTUSER /D=" + folder, HKEY_CURRENT_USER, folder));
  ASSERT_NO_FATAL_FAILURE(ExpectRegistration());
  ASSERT_NO_FATAL_FAILURE(ExpectPluginLoadsFromRegistration());
  UninstallAndExpectNothingLeft();
}

// The site lock's options land where the plug-in reads them, in the hive of
// the install mode, and go with the uninstall; a value an administrator set
// beside them stays.
TEST_F(InstallerTest, SiteLockOptionsAreWrittenAndRemoved) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::wstring folder = std::wstring(temp) + L"npVistrel sites " +
                              std::to_wstring(GetCurrentProcessId());
  const wchar_t kSettings[] = L"Software\\npVistrel";
  DeleteTree(HKEY_CURRENT_USER, kSettings);
  ASSERT_NO_FATAL_FAILURE(Install(L"/S /CurrentUser /Sites=\"https://a.example,https://*.b.example\" "
                                  L"/Folders=C:\\scans;D:\\cards /AskUnlisted /D=" + folder,
                                  HKEY_CURRENT_USER, folder));
  EXPECT_EQ(ReadMultiString(HKEY_CURRENT_USER, kSettings, L"AllowedOrigins"),
            (std::vector<std::wstring>{L"https://a.example,https://*.b.example"}));
  EXPECT_EQ(ReadMultiString(HKEY_CURRENT_USER, kSettings, L"AllowedFolders"),
            (std::vector<std::wstring>{L"C:\\scans;D:\\cards"}));
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kSettings, L"AskUnlistedOrigins"), 1u);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kSettings));
  WriteDword(HKEY_CURRENT_USER, kSettings, L"AllowNetworkPaths", 0);  // the user's own

  ASSERT_NO_FATAL_FAILURE(ExpectRegistration());
  UninstallAndExpectNothingLeft();
  EXPECT_EQ(ReadMultiString(HKEY_CURRENT_USER, kSettings, L"AllowedOrigins"),
            std::vector<std::wstring>{});
  EXPECT_EQ(ReadMultiString(HKEY_CURRENT_USER, kSettings, L"AllowedFolders"),
            std::vector<std::wstring>{});
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kSettings, L"AskUnlistedOrigins"), ~0u);
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kSettings, L"AllowNetworkPaths"), 0u) << "not ours to take";
  DeleteTree(HKEY_CURRENT_USER, kSettings);
}

// Site-lock values the plug-in could not use are refused before anything is
// written, in either mode (exit code 2): no file, no key, no programs-list
// entry. An unquoted list ends at its first "/", as NSIS reads options.
TEST_F(InstallerTest, RefusesSiteLockValuesThePluginCannotUse) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::wstring folder =
      std::wstring(temp) + L"npVistrel refused " + std::to_wstring(GetCurrentProcessId());
  folder_ = folder;
  const wchar_t kSettings[] = L"Software\\npVistrel";
  DeleteTree(HKEY_CURRENT_USER, kSettings);
  const wchar_t* const refused[] = {
      L"/Sites=https://a.example,https://b.example",
      L"/Sites=\"not a url\"",
      L"/Sites=\"a;b\"",
      L"/Sites=\"https://counter.bank.example/app\"",
      L"/Sites=\"https://counter.bank.example\" /Folders=Scans\\in",
      L"/AskUnlisted=yes",
  };
  for (const wchar_t* mode : {L"/CurrentUser", L"/AllUsers"}) {
    for (const wchar_t* options : refused) {
      SCOPED_TRACE(Narrow(std::wstring(mode) + L" " + options));
      EXPECT_EQ(RunAndWait(L"\"" + SetupProgram() + L"\" /S " + mode + L" " + options + L" /D=" +
                           folder),
                2);
      EXPECT_FALSE(testing_util::Exists(folder));
      for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        EXPECT_FALSE(KeyExists(hive, kUninstallKey));
        EXPECT_FALSE(KeyExists(hive, kSettings));
        EXPECT_TRUE(ReadString(hive, kRunKey, L"npVistrelBridge").empty());
      }
      ExpectNoRegistration();
      ExpectNoHostRegistrations();
    }
  }
}

TEST_F(InstallerTest, AllUsersInstallGoesToProgramFiles) {
  const std::wstring programFiles = EnvironmentValue(L"ProgramFiles");
  ASSERT_FALSE(programFiles.empty());
  const std::wstring folder = programFiles + L"\\npVistrel";
  ASSERT_NO_FATAL_FAILURE(Install(L"/S /ALLUSERS", HKEY_LOCAL_MACHINE, folder));
  ASSERT_NO_FATAL_FAILURE(ExpectRegistration());
  ASSERT_NO_FATAL_FAILURE(ExpectPluginLoadsFromRegistration());
  UninstallAndExpectNothingLeft();
}

}  // namespace
