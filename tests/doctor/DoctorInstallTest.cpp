// npvistrel-console --doctor as a field engineer runs it: after the NSIS
// installer installed the package for the current user (nothing is a fault,
// the files are those npVistrel.sha256 lists, the relay is registered for
// the browsers, the report files are the printed lines), inside a session (:doctor), and
// after the uninstaller removed it (the missing registration is a fault and
// the exit code says so).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ExtensionIds.h"
#include "host/PluginRegistry.h"
#include "host/TextUtf8.h"
#include "tests/console/ConsoleRun.h"
#include "tests/installer/WindowsTools.h"
#include "tests/util/TempFolder.h"

namespace {

using Lines = std::vector<std::string>;

const wchar_t kMimeType[] = L"application/Halvane";
const wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\npVistrel";

std::wstring SetupProgram() {
  std::string relative = VISTREL_SETUP_RELATIVE;
  std::replace(relative.begin(), relative.end(), '/', '\\');
  return installer_testing::ProgramFolder() + L"\\" +
         std::wstring(relative.begin(), relative.end());
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// The finding lines among the console's output (the plug-in's own
// diagnostics come in between).
Lines FindingLines(const Lines& lines) {
  Lines findings;
  for (const std::string& line : lines)
    if (StartsWith(line, "ok       ") || StartsWith(line, "warning  ") ||
        StartsWith(line, "fault    "))
      findings.push_back(line);
  return findings;
}

// "warning  files, signatures: ..." gives "warning files, signatures".
std::set<std::string> NotOk(const Lines& findings) {
  std::set<std::string> notOk;
  for (const std::string& line : findings) {
    if (StartsWith(line, "ok ")) continue;
    const size_t word = line.find(' ');
    const size_t start = line.find_first_not_of(' ', word);
    notOk.insert(line.substr(0, word) + " " + line.substr(start, line.find(':') - start));
  }
  return notOk;
}

bool Has(const Lines& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return StartsWith(line, start); });
}

void RemoveRegistrations() {
  host::RegisteredPlugin left;
  for (int i = 0; i < 4 && host::FindRegisteredPlugin(kMimeType, &left); ++i)
    installer_testing::DeleteTree(left.hive, L"Software\\MozillaPlugins\\" + left.id);
}

class DoctorInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedProfile_ = installer_testing::EnvironmentValue(L"USERPROFILE");
    SetEnvironmentVariableW(L"USERPROFILE", profile_.path().c_str());
    RemoveRegistrations();
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    folder_ = std::wstring(temp) + L"npVistrel doctor " + std::to_wstring(GetCurrentProcessId());
    testing_util::RemoveTree(folder_);
  }
  void TearDown() override {
    if (installed_) Uninstall();
    RemoveRegistrations();
    testing_util::RemoveTree(folder_);
    SetEnvironmentVariableW(L"USERPROFILE",
                            savedProfile_.empty() ? nullptr : savedProfile_.c_str());
  }

  void Uninstall() {
    const std::wstring command =
        installer_testing::ReadString(HKEY_CURRENT_USER, kUninstallKey, L"UninstallString");
    installed_ = false;
    ASSERT_FALSE(command.empty());
    ASSERT_EQ(installer_testing::RunAndWait(command + L" /S _?=" + folder_), 0);
  }

  testing_util::TempFolder profile_;
  std::wstring savedProfile_;
  std::wstring folder_;
  bool installed_ = false;
};

TEST_F(DoctorInstallTest, ChecksTheInstallationThenItsRemoval) {
  ASSERT_EQ(installer_testing::RunAndWait(L"\"" + SetupProgram() +
                                          L"\" /S /CurrentUser "
                                          L"/Sites=\"https://counter.bank.example\" /D=" +
                                          folder_),
            0);
  installed_ = true;
  const std::string plugin = host::WideToUtf8(folder_) + "\\npVistrel.dll";

  const ConsoleRun run = RunConsole({L"--doctor"});
  ASSERT_TRUE(run.started);
  const Lines findings = FindingLines(run.lines);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  // Unsigned files, and no bridge yet (so the relay reaches none): a silent
  // install leaves its start to the next logon.
  EXPECT_EQ(NotOk(findings), (std::set<std::string>{"warning bridge, running", "warning extension, relay",
                                                    "warning files, signatures"}))
      << run.output;
  const std::string folder = host::WideToUtf8(folder_);
  EXPECT_TRUE(Has(findings, "ok       extension, Firefox: HKCU\\Software\\Mozilla\\NativeMessagingHosts\\"
                  NPVISTREL_HOST_NAME " names " + folder + "\\" NPVISTREL_FIREFOX_HOST_MANIFEST ", which starts " +
                  folder + "\\npvistrel-relay.exe for " NPVISTREL_FIREFOX_EXTENSION_ID))
      << run.output;
  EXPECT_TRUE(Has(findings, "warning  extension, relay: " + folder +
                                "\\npvistrel-relay.exe (the one registered for Chrome) does not reach the bridge: "
                                "the npVistrel bridge is not running"))
      << run.output;
  EXPECT_TRUE(Has(findings,
                  "ok       registration, in use: HKCU\\Software\\MozillaPlugins\\"
                  "@npvistrel.example/npVistrel, " +
                      plugin))
      << run.output;
  EXPECT_TRUE(Has(findings, "ok       site lock, allowed origins: https://counter.bank.example"));
  // The installer's record, and the files as the package shipped them.
  EXPECT_TRUE(Has(findings, "ok       install, installers: the setup program for this user in " +
                                host::WideToUtf8(folder_)))
      << run.output;
  EXPECT_TRUE(Has(findings, "ok       files, as shipped: all ")) << run.output;
  EXPECT_TRUE(Has(findings,
                  "ok       bridge, autostart: HKCU\\Software\\Microsoft\\Windows\\"
                  "CurrentVersion\\Run\\npVistrelBridge = \"" +
                      host::WideToUtf8(folder_) + "\\npvistrel-bridge.exe\""));
  EXPECT_TRUE(Has(findings, "ok       device, GetDeviceCount: 1 camera(s)"));

  // The report files: what was printed, and its JSON twin.
  std::string textPath, jsonPath;
  ASSERT_TRUE(DoctorReportPaths(run, &textPath, &jsonPath)) << run.output;
  EXPECT_EQ(textPath.rfind(host::WideToUtf8(profile_.path()) + "\\npVistrelLog\\doctor-", 0), 0u);
  const std::string text = testing_util::ReadBytes(host::Utf8ToWide(textPath));
  Lines textLines;
  for (size_t start = 3, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    textLines.push_back(text.substr(start, end - start));
  EXPECT_EQ(FindingLines(textLines), findings);
  const nlohmann::json json =
      nlohmann::json::parse(testing_util::ReadBytes(host::Utf8ToWide(jsonPath)), nullptr, false);
  ASSERT_FALSE(json.is_discarded());
  EXPECT_EQ(json["exitCode"], 0);
  EXPECT_EQ(json["findings"].size(), findings.size());

  // Inside a session: the check-up, and the session goes on.
  const ConsoleRun session = RunConsole({}, ":doctor no-device\r\nplugin.InitDevice()\r\n");
  EXPECT_EQ(session.exitCode, 0u) << session.output;
  EXPECT_TRUE(Has(session.lines, "plug-in examined: ")) << session.output;
  EXPECT_TRUE(Has(FindingLines(session.lines), "ok       registration, in use: "));
  const auto next = std::find(session.lines.begin(), session.lines.end(), "> plugin.InitDevice()");
  ASSERT_NE(next, session.lines.end()) << session.output;
  ASSERT_NE(next + 1, session.lines.end());
  EXPECT_EQ(*(next + 1), "0") << session.output;

  ASSERT_NO_FATAL_FAILURE(Uninstall());
  const ConsoleRun after = RunConsole({L"--doctor", L"--no-device"});
  EXPECT_EQ(after.exitCode, 1u) << after.output;
  EXPECT_TRUE(
      Has(FindingLines(after.lines),
          "fault    registration, entries: no MozillaPlugins entry for application/Halvane"))
      << after.output;
}

}  // namespace
