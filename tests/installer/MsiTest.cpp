// The MSI package as a deployment tool runs it, with msiexec /qn: the files,
// the plug-in's registration and the site-lock values that its public
// properties write, found and loaded as a browser does; an uninstall that
// takes all of it away but the user's operation logs; the installs it
// refuses; an upgrade in place from an older version and no way back.
#include <windows.h>

#include <msi.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/Browser.h"
#include "host/InstanceHost.h"
#include "host/Page.h"
#include "host/PluginModule.h"
#include "host/PluginRegistry.h"
#include "tests/installer/PluginChecks.h"
#include "tests/installer/WindowsTools.h"
#include "tests/util/TempFolder.h"

namespace {

using namespace installer_testing;

const wchar_t kUpgradeCode[] = L"{" VISTREL_MSI_UPGRADE_CODE L"}";
const wchar_t kSettingsKey[] = L"Software\\npVistrel";
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kNsisUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\npVistrel";
constexpr long kInstallFailure = 1603;  // ERROR_INSTALL_FAILURE

std::wstring FromBin(const char* relative) {
  std::string path = relative;
  std::replace(path.begin(), path.end(), '/', '\\');
  return ProgramFolder() + L"\\" + std::wstring(path.begin(), path.end());
}

// The package under test: the build's, or the one VISTREL_MSI_PACKAGE names
// (the signing test hands over its signed package this way).
std::wstring Package() {
  const std::wstring named = EnvironmentValue(L"VISTREL_MSI_PACKAGE");
  return named.empty() ? FromBin(VISTREL_MSI_RELATIVE) : named;
}

std::wstring OlderPackage() { return FromBin(VISTREL_OLDER_MSI_RELATIVE); }

struct Product {
  std::wstring code;
  std::wstring version;
};

// Every installed product of this UpgradeCode, as Windows Installer knows them.
std::vector<Product> InstalledProducts() {
  std::vector<Product> products;
  wchar_t code[39] = {};
  for (DWORD i = 0; MsiEnumRelatedProductsW(kUpgradeCode, 0, i, code) == ERROR_SUCCESS; ++i) {
    wchar_t version[64] = {};
    DWORD length = 64;
    MsiGetProductInfoW(code, INSTALLPROPERTY_VERSIONSTRING, version, &length);
    products.push_back({code, version});
  }
  return products;
}

long Msiexec(const std::wstring& arguments) { return RunAndWait(L"msiexec " + arguments); }

constexpr int32_t kUnlisted = -6;

// What the registered plug-in answers GetDeviceCount() on a page at each
// address: -6 for a page the site lock refuses, the SDK's count otherwise.
std::vector<int32_t> DeviceCountsOnPagesAt(const std::vector<std::string>& addresses) {
  std::vector<int32_t> answers;
  host::RegisteredPlugin found;
  if (!host::FindRegisteredPlugin(L"application/Halvane", &found)) return answers;
  host::Browser browser;
  host::PluginModule module;
  std::string error;
  if (!module.Load(found.path, &error) || module.GetEntryPoints() != NPERR_NO_ERROR ||
      module.Initialize(browser) != NPERR_NO_ERROR)
    return answers;
  for (const std::string& address : addresses) {
    host::Page page(browser);
    page.SetLocation(address);
    {
      host::InstanceHost element(module, page);
      NPObject* object = nullptr;
      int32_t answer = 0;
      if (element.New() == NPERR_NO_ERROR &&
          element.GetScriptableObject(&object) == NPERR_NO_ERROR) {
        host::OwnedVariant result(browser);
        if (browser.ScriptCall(element.npp(), object, "GetDeviceCount", {}, &result) &&
            result.type() == NPVariantType_Int32)
          answer = result.AsInt();
        browser.ReleaseObject(object);
      }
      answers.push_back(answer);
      element.Destroy();
    }
  }
  module.Shutdown();
  return answers;
}

class MsiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(keptLog_.Make(L"msi-test"));

    const std::wstring programFiles = EnvironmentValue(L"ProgramFiles");
    ASSERT_FALSE(programFiles.empty());
    folder_ = programFiles + L"\\npVistrel";
    RemoveEverything();
    ASSERT_TRUE(InstalledProducts().empty()) << "an earlier install could not be removed";
    ASSERT_FALSE(testing_util::Exists(folder_));
  }

  void TearDown() override {
    RemoveEverything();
  }

  // What an aborted run left would pass for what the next one installs.
  void RemoveEverything() {
    for (const Product& product : InstalledProducts()) Msiexec(L"/x " + product.code + L" /qn");
    host::RegisteredPlugin left;
    for (int i = 0; i < 4 && host::FindRegisteredPlugin(L"application/Halvane", &left); ++i)
      DeleteTree(left.hive, L"Software\\MozillaPlugins\\" + left.id);
    DeleteTree(HKEY_LOCAL_MACHINE, kSettingsKey);
    DeleteTree(HKEY_LOCAL_MACHINE, kNsisUninstallKey);
    testing_util::RemoveTree(folder_);
  }

  void ExpectInstalled() {
    for (const wchar_t* file : kShippedFiles)
      EXPECT_TRUE(testing_util::IsFile(folder_ + L"\\" + file)) << Narrow(file);
    pluginId_ = ExpectRegistration(HKEY_LOCAL_MACHINE, folder_);
#if VISTREL_MSI_HAS_BRIDGE
    EXPECT_TRUE(testing_util::IsFile(folder_ + L"\\npvistrel-bridge.exe"));
    EXPECT_TRUE(testing_util::IsFile(folder_ + L"\\npvistrel-console.exe")) << "no doctor on the PC";
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kRunKey, L"npVistrelBridge"),
              L"\"" + folder_ + L"\\npvistrel-bridge.exe\"");
#endif
    const std::vector<Product> products = InstalledProducts();
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].version, L"3.0.47.0");
  }

  // msiexec /x with the package, as a deployment tool removes it.
  void UninstallAndExpectNothingLeft() {
    ASSERT_EQ(Msiexec(L"/x \"" + Package() + L"\" /qn"), 0);
    EXPECT_FALSE(testing_util::Exists(folder_)) << "the install folder is left";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\MozillaPlugins\\" + pluginId_));
    ExpectNoRegistration();
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kSettingsKey));
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, kRunKey, L"npVistrelBridge"));
    EXPECT_TRUE(InstalledProducts().empty());
    EXPECT_TRUE(testing_util::IsFile(keptLog_.path())) << "the user's operation log went";
  }

  KeptOperationLog keptLog_;
  std::wstring folder_;
  std::wstring pluginId_;
};

// Each property becomes one policy value, the lists as one element that the
// plug-in splits (commas and blanks between origins, ";" between folders).
TEST_F(MsiTest, PropertiesBecomeSiteLockValuesAndUninstallRemovesEverything) {
  ASSERT_EQ(Msiexec(L"/i \"" + Package() +
                    L"\" /qn SITES=\"https://counter.bank.example, https://*.bank.example\""
                    L" FOLDERS=\"C:\\Scans;D:\\Counter Out\""),
            0);
  ASSERT_NO_FATAL_FAILURE(ExpectInstalled());

  EXPECT_EQ(ReadMultiString(HKEY_LOCAL_MACHINE, kSettingsKey, L"AllowedOrigins"),
            std::vector<std::wstring>{L"https://counter.bank.example, https://*.bank.example"});
  EXPECT_EQ(ReadMultiString(HKEY_LOCAL_MACHINE, kSettingsKey, L"AllowedFolders"),
            std::vector<std::wstring>{L"C:\\Scans;D:\\Counter Out"});
  EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, kSettingsKey, L"AskUnlistedOrigins"));

  ASSERT_NO_FATAL_FAILURE(ExpectPluginLoadsFromRegistration(folder_, ShipsVirtualCamera()));

    // The plug-in reads the list as the package wrote it (without asking the
  // user about the others: no ASKUNLISTED).
  const std::vector<int32_t> answers = DeviceCountsOnPagesAt({
      "https://counter.bank.example/form.html", "https://desk.bank.example/",
      "https://bank.example/", "http://counter.bank.example/", "http://localhost:8080/"});
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_NE(answers[0], kUnlisted) << "the first origin of the list";
  EXPECT_NE(answers[1], kUnlisted) << "the wildcard after the comma and blank";
  EXPECT_EQ(answers[2], kUnlisted) << "the wildcard's own domain";
  EXPECT_EQ(answers[3], kUnlisted) << "listed only with https";
  EXPECT_NE(answers[4], kUnlisted) << "a local page";
  UninstallAndExpectNothingLeft();
}

// Only the values whose properties are given are written. SDKDIR puts the
// vendor's DLL (a stand-in here: the simulator with bytes of its own after
// the image) in place of the one the package carries.
TEST_F(MsiTest, VendorSdkFolderAndOnlyTheGivenValues) {
  testing_util::TempFolder vendor;
  const std::string standIn = testing_util::ReadBytes(ProgramFolder() + L"\\QelCameraInterface.dll") +
                              "vendor's build";
  ASSERT_TRUE(testing_util::WriteBytes(vendor / L"QelCameraInterface.dll", standIn));

  ASSERT_EQ(Msiexec(L"/i \"" + Package() + L"\" /qn ASKUNLISTED=1 SDKDIR=\"" + vendor.path() +
                    L"\""),
            0);
  ASSERT_NO_FATAL_FAILURE(ExpectInstalled());
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"AskUnlistedOrigins"), 1u);
  EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, kSettingsKey, L"AllowedOrigins"));
  EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, kSettingsKey, L"AllowedFolders"));
  EXPECT_TRUE(testing_util::ReadBytes(folder_ + L"\\QelCameraInterface.dll") == standIn)
      << "the installed camera SDK is not the one from SDKDIR";

  ASSERT_NO_FATAL_FAILURE(ExpectPluginLoadsFromRegistration(folder_, true));
  UninstallAndExpectNothingLeft();
}

// A refused install leaves nothing, site-lock values included.
TEST_F(MsiTest, RefusedInstallsLeaveNothing) {
  testing_util::TempFolder emptySdk;
  const struct {
    const char* why;
    std::wstring arguments;
    bool nsisInstalled;
  } cases[] = {
      {"SDKDIR without the DLL", L"SDKDIR=\"" + emptySdk.path() + L"\"", false},
      {"the setup program's all-users install is there", L"", true},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.why);
    if (refused.nsisInstalled) {
      ASSERT_TRUE(WriteString(HKEY_LOCAL_MACHINE, kNsisUninstallKey, L"InstallLocation", folder_));
    }
    EXPECT_EQ(Msiexec(L"/i \"" + Package() + L"\" /qn SITES=https://counter.bank.example " +
                      refused.arguments),
              kInstallFailure);
    EXPECT_FALSE(testing_util::Exists(folder_));
    ExpectNoRegistration();
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kSettingsKey));
    EXPECT_TRUE(InstalledProducts().empty());
    DeleteTree(HKEY_LOCAL_MACHINE, kNsisUninstallKey);
  }
}

// The newer package replaces the older one in place (one product left, the
// new registration); the older one then refuses to go over it. Without the
// site-lock properties the machine's settings key must not exist: once it
// does, it hides every user's own settings.
TEST_F(MsiTest, NewerVersionUpgradesInPlaceAndOlderCannotReturn) {
  ASSERT_EQ(Msiexec(L"/i \"" + OlderPackage() + L"\" /qn"), 0);
  std::vector<Product> products = InstalledProducts();
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(products[0].version, L"3.0.46.0");
  const std::wstring olderCode = products[0].code;

  ASSERT_EQ(Msiexec(L"/i \"" + Package() + L"\" /qn"), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectInstalled());
  EXPECT_NE(InstalledProducts()[0].code, olderCode);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kSettingsKey));
  ASSERT_NO_FATAL_FAILURE(ExpectPluginLoadsFromRegistration(folder_, ShipsVirtualCamera()));

  EXPECT_EQ(Msiexec(L"/i \"" + OlderPackage() + L"\" /qn"), kInstallFailure);
  products = InstalledProducts();
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(products[0].version, L"3.0.47.0");
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, L"Software\\MozillaPlugins\\" + pluginId_, L"Version"),
            L"3.0.47.0");
  UninstallAndExpectNothingLeft();
}

}  // namespace
