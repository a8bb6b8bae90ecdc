// The MSI package as a deployment tool runs it, with msiexec /qn: the files,
// the plug-in's registration, the relay's for the browser extension and the
// site-lock values that its public
// properties write, found and loaded as a browser does; its programs-list
// entry; an uninstall that takes all of it away but the user's operation
// logs; the installs it refuses (site-lock values the plug-in could not
// use among them) and the setup program's refusal to go over it; an
// upgrade in place from an older version and no way back; and the doctor
// on an MSI install broken one way at a time, whose to-do mends it.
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
#include "host/TextUtf8.h"
#include "tests/console/ConsoleRun.h"
#include "tests/installer/HostRegistrationChecks.h"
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
  return installer_testing::ProgramFolder() + L"\\" + std::wstring(path.begin(), path.end());
}

std::wstring SetupProgram() { return FromBin(VISTREL_SETUP_RELATIVE); }

// The product's own entry in the programs list.
std::wstring ProductUninstallKey(const std::wstring& code) {
  return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + code;
}

// msiexec's log of a run with /l*v, as text (Wine writes it in ANSI).
std::string ReadLog(const std::wstring& path) { return testing_util::ReadBytes(path); }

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
    RemoveHostRegistrations();
    testing_util::RemoveTree(folder_);
  }

  void ExpectInstalled() {
    for (const wchar_t* file : kShippedFiles)
      EXPECT_TRUE(testing_util::IsFile(folder_ + L"\\" + file)) << Narrow(file);
    pluginId_ = ExpectRegistration(HKEY_LOCAL_MACHINE, folder_);
    for (const wchar_t* file : kHostFiles)
      EXPECT_TRUE(testing_util::IsFile(folder_ + L"\\" + file)) << Narrow(file);
    ExpectHostRegistrations(HKEY_LOCAL_MACHINE, folder_);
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
    ExpectNoHostRegistrations();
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
  const std::string standIn =
      testing_util::ReadBytes(installer_testing::ProgramFolder() + L"\\QelCameraInterface.dll") +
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

// Every entry of the programs list that names npVistrel.
std::vector<std::wstring> ProgramsListEntries() {
  std::vector<std::wstring> entries;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return entries;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    const std::wstring entry(name, length);
    if (ReadString(HKEY_LOCAL_MACHINE, ProductUninstallKey(entry), L"DisplayName").rfind(L"npVistrel", 0) == 0)
      entries.push_back(entry);
  }
  RegCloseKey(key);
  return entries;
}

// A refused install leaves nothing: no file, no key, no programs-list
// entry. Site-lock values the plug-in could not use are refused by its own
// rules, the value and what is wrong with it in msiexec's log.
TEST_F(MsiTest, RefusedInstallsLeaveNothing) {
  testing_util::TempFolder emptySdk;
  testing_util::TempFolder logs;
  const struct {
    const char* why;
    std::wstring arguments;
    bool nsisInstalled;
    const char* logged;  // "" for a launch condition's refusal
  } cases[] = {
      {"SDKDIR without the DLL",
       L"SITES=https://counter.bank.example SDKDIR=\"" + emptySdk.path() + L"\"", false, ""},
      {"the setup program's all-users install is there", L"SITES=https://counter.bank.example",
       true, ""},
      {"a text that is no origin", L"SITES=\"not a url\"", false,
       "npVistrel: SITES=\"not a url\" is refused: \"not\": not an origin"},
      {"origins separated by ';'", L"SITES=\"a;b\"", false,
       "SITES=\"a;b\" is refused: \"a;b\": origins are separated by commas, not ';'"},
      {"an origin with a path", L"SITES=\"https://counter.bank.example, https://counter.bank.example/app\"",
       false, "\"https://counter.bank.example/app\": has a path"},
      {"a relative folder", L"SITES=https://counter.bank.example FOLDERS=\"Scans\\in\"", false,
       "FOLDERS=\"Scans\\in\" is refused: \"Scans\\in\": not a full path"},
      {"ASKUNLISTED neither 0 nor 1", L"SITES=https://counter.bank.example ASKUNLISTED=yes", false,
       "ASKUNLISTED=\"yes\" is refused: give 1"},
  };
  int run = 0;
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.why);
    if (refused.nsisInstalled) {
      ASSERT_TRUE(WriteString(HKEY_LOCAL_MACHINE, kNsisUninstallKey, L"InstallLocation", folder_));
    }
    const std::wstring log = logs / (L"refused-" + std::to_wstring(++run) + L".log");
    EXPECT_EQ(Msiexec(L"/i \"" + Package() + L"\" /qn /l*v \"" + log + L"\" " + refused.arguments),
              kInstallFailure);
    if (*refused.logged != '\0') {
      EXPECT_NE(ReadLog(log).find(refused.logged), std::string::npos)
          << "not in the log: " << refused.logged;
    }
    EXPECT_FALSE(testing_util::Exists(folder_));
    ExpectNoRegistration();
    ExpectNoHostRegistrations();
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kSettingsKey));
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, kRunKey, L"npVistrelBridge"));
    EXPECT_TRUE(InstalledProducts().empty());
    EXPECT_TRUE(ProgramsListEntries().empty());
    DeleteTree(HKEY_LOCAL_MACHINE, kNsisUninstallKey);
  }
}

// The programs list shows where the product lies and its size: the
// installed files' in KB, which Windows Installer takes from ARPSIZE (Wine's
// msiexec keeps it as Size).
TEST_F(MsiTest, ProgramsListEntryHasTheFolderAndTheSize) {
  ASSERT_EQ(Msiexec(L"/i \"" + Package() + L"\" /qn"), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectInstalled());
  const std::wstring key = ProductUninstallKey(InstalledProducts()[0].code);
  EXPECT_TRUE(SameText(ReadString(HKEY_LOCAL_MACHINE, key, L"InstallLocation"), folder_ + L"\\"))
      << Narrow(ReadString(HKEY_LOCAL_MACHINE, key, L"InstallLocation"));
  uint64_t bytes = 0;
  for (const std::wstring& name : FolderEntries(folder_))
    bytes += testing_util::ReadBytes(folder_ + L"\\" + name).size();
  ASSERT_GT(bytes, 0u);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"Size"), std::to_wstring((bytes + 1023) / 1024));
  UninstallAndExpectNothingLeft();
}

// The setup program goes over no MSI install, in either mode: its
// uninstaller would take the MSI's files and keys and leave its entry.
TEST_F(MsiTest, SetupProgramRefusesToInstallOverIt) {
  ASSERT_EQ(Msiexec(L"/i \"" + Package() + L"\" /qn"), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectInstalled());
  testing_util::TempFolder elsewhere;
  const std::wstring userFolder = elsewhere / L"npVistrel";
  for (const std::wstring& mode : {std::wstring(L"/AllUsers"), L"/CurrentUser /D=" + userFolder}) {
    SCOPED_TRACE(Narrow(mode));
    EXPECT_EQ(RunAndWait(L"\"" + SetupProgram() + L"\" /S " + mode), 2);
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
      EXPECT_FALSE(KeyExists(hive, kNsisUninstallKey));
    EXPECT_FALSE(testing_util::Exists(folder_ + L"\\uninstall.exe"));
    EXPECT_FALSE(testing_util::Exists(userFolder));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\MozillaPlugins\\" + pluginId_));
  }
  ASSERT_NO_FATAL_FAILURE(ExpectInstalled());
  UninstallAndExpectNothingLeft();
}

// The doctor on an MSI install, broken one way at a time: each fault its
// line, and the to-do it names for an MSI install is the repair that mends
// it (a plain msiexec /i of an installed product does nothing).
class MsiDoctorTest : public MsiTest {
 protected:
  void SetUp() override {
    MsiTest::SetUp();
    savedProfile_ = EnvironmentValue(L"USERPROFILE");
    SetEnvironmentVariableW(L"USERPROFILE", profile_.path().c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"USERPROFILE", savedProfile_.empty() ? nullptr : savedProfile_.c_str());
    MsiTest::TearDown();
  }

  // The line of a check ("install, for all users"), "" when there is none.
  static std::string Line(const ConsoleRun& run, const std::string& verdict, const std::string& check) {
    std::string start = verdict;
    start.resize(9, ' ');
    start += check + ":";
    for (const std::string& line : run.lines)
      if (line.compare(0, start.size(), start) == 0) return line;
    return std::string();
  }

  static ConsoleRun Doctor() { return RunConsole({L"--doctor", L"--no-device"}); }

  // Carries out the "msiexec /f<letters> {code}" that a line's to-do names.
  // Wine's msiexec does not take /f with a product code ("not implemented
  // yet"), so the repair goes through the properties that /f sets:
  // REINSTALL=ALL and REINSTALLMODE=<letters>.
  static long RepairAsTold(const std::string& line) {
    const size_t at = line.find("msiexec /f");
    if (at == std::string::npos) return -1;
    const size_t letters = at + 10;
    const size_t space = line.find(' ', letters);
    if (space == std::string::npos) return -1;
    const std::string mode = line.substr(letters, space - letters);
    const std::string code = line.substr(space + 1, 38);
    return Msiexec(L"/i " + host::Utf8ToWide(code) + L" REINSTALL=ALL REINSTALLMODE=" +
                   host::Utf8ToWide(mode) + L" /qn");
  }

  testing_util::TempFolder profile_;
  std::wstring savedProfile_;
};

TEST_F(MsiDoctorTest, NamesTheRepairThatMendsEachFault) {
  ASSERT_EQ(Msiexec(L"/i \"" + Package() + L"\" /qn SITES=https://counter.bank.example"), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectInstalled());
  const std::string code = Narrow(InstalledProducts()[0].code);
  const std::string folder = host::WideToUtf8(folder_);

  ConsoleRun run = Doctor();
  EXPECT_EQ(Line(run, "ok", "install, installers"),
            "ok       install, installers: the MSI package " + code + " in " + folder)
      << run.output;
  EXPECT_NE(Line(run, "ok", "files, as shipped"), "") << run.output;
  EXPECT_EQ(run.exitCode, 0u) << run.output;

  // A file gone: put back by the repair the to-do names.
  ASSERT_TRUE(DeleteFileW((folder_ + L"\\Scribe.dll").c_str()));
  run = Doctor();
  std::string line = Line(run, "fault", "files, Scribe.dll");
  EXPECT_NE(line.find("To do: repair the MSI install as administrator: msiexec /fa " + code),
            std::string::npos)
      << run.output;
  EXPECT_NE(Line(run, "fault", "files, as shipped").find("missing: Scribe.dll"), std::string::npos)
      << run.output;
  ASSERT_EQ(RepairAsTold(line), 0) << line;
  EXPECT_TRUE(testing_util::IsFile(folder_ + L"\\Scribe.dll"));
  EXPECT_NE(Line(Doctor(), "ok", "files, as shipped"), "");

  // The machine's registration gone and the user's in its place: the
  // other users have no plug-in; the machine's comes back with the repair.
  const std::wstring pluginKey = L"Software\\MozillaPlugins\\" + pluginId_;
  DeleteTree(HKEY_LOCAL_MACHINE, pluginKey);
  ASSERT_TRUE(WriteString(HKEY_CURRENT_USER, pluginKey, L"Path", folder_ + L"\\npVistrel.dll"));
  ASSERT_TRUE(WriteString(HKEY_CURRENT_USER, pluginKey + L"\\MimeTypes\\application/Halvane",
                          L"Suffixes", L"rts"));
  run = Doctor();
  line = Line(run, "fault", "install, for all users");
  EXPECT_NE(line.find("registered only under HKCU\\Software\\MozillaPlugins\\"), std::string::npos)
      << run.output;
  EXPECT_NE(line.find("as administrator, msiexec /fam " + code), std::string::npos) << line;
  ASSERT_EQ(RepairAsTold(line), 0) << line;
  DeleteTree(HKEY_CURRENT_USER, pluginKey);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, pluginKey));
  EXPECT_EQ(Line(Doctor(), "fault", "install, for all users"), "");

  // The setup program's all-users install over this one (made by an older
  // setup program, which did not refuse).
  ASSERT_TRUE(WriteString(HKEY_LOCAL_MACHINE, kNsisUninstallKey, L"InstallLocation", folder_));
  run = Doctor();
  line = Line(run, "fault", "install, setup over MSI");
  EXPECT_NE(line.find("over the MSI package " + code), std::string::npos) << run.output;
  EXPECT_NE(line.find("then msiexec /fa " + code), std::string::npos) << line;
  EXPECT_EQ(run.exitCode, 1u);
  DeleteTree(HKEY_LOCAL_MACHINE, kNsisUninstallKey);

  UninstallAndExpectNothingLeft();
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
