// The doctor's device checks load the plug-in and its camera SDK; a DLL that
// crashes there must not take the doctor with it. npvistrel-console --doctor
// on a copy of the installation whose SDK crashes when called, or whose
// plug-in crashes while it loads:
// the report is printed and written, and the fault names the check and the
// exception.
#include <windows.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/TextUtf8.h"
#include "tests/console/ConsoleRun.h"
#include "tests/doctor/DoctorFixture.h"

namespace {

using doctor_testing::CleanInstall;
using doctor_testing::TestProgramFolder;

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// One of the installation's files replaced by the one of a fixture folder.
void UseFileOf(const CleanInstall& install, const wchar_t* folder, const wchar_t* file) {
  ASSERT_TRUE(CopyFileW((TestProgramFolder() + L"\\" + folder + L"\\" + file).c_str(),
                        (install.Folder() + L"\\" + file).c_str(), FALSE));
}

struct CrashCase {
  const char* name;
  const wchar_t* folder;  // of the fixture
  const wchar_t* file;    // that it replaces
  // The start of the device fault's line.
  const char* line;
};

void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.name; }

const CrashCase kCrashCases[] = {
    {"SdkWhenCalled", L"doctor-crashing-sdk", L"QelCameraInterface.dll",
     "fault    device, InitDevice: "},
    {"PluginWhileLoaded", L"doctor-crashing-plugin", L"npVistrel.dll", "fault    device, load: "},
};

class DoctorProgramCrashTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(DoctorProgramCrashTest, WritesTheReportAndNamesTheCrash) {
  const CrashCase& c = GetParam();
  CleanInstall install;
  ASSERT_NO_FATAL_FAILURE(UseFileOf(install, c.folder, c.file));
  // The child inherits USERPROFILE: the report goes into the installation's
  // own log folder.
  const ConsoleRun run = RunConsole({L"--doctor", L"--plugin", install.PluginPath()});
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 1u) << run.output;

  const auto fault = std::find_if(run.lines.begin(), run.lines.end(), [&](const std::string& l) {
    return StartsWith(l, c.line);
  });
  ASSERT_NE(fault, run.lines.end()) << run.output;
  EXPECT_NE(fault->find("0xC0000005 (access violation)"), std::string::npos) << *fault;
  EXPECT_NE(fault->find(". To do: "), std::string::npos) << *fault;
  // The checks after the crash still ran: the summary closes the report.
  const std::regex summary("[0-9]+ faults?, [0-9]+ warnings?");
  EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(), [&](const std::string& l) {
    return std::regex_match(l, summary);
  })) << run.output;

  const std::string written = "report written to ";
  const auto where = std::find_if(run.lines.begin(), run.lines.end(),
                                  [&](const std::string& l) { return StartsWith(l, written); });
  ASSERT_NE(where, run.lines.end()) << run.output;
  const std::string paths = where->substr(written.size());
  const std::string textPath = paths.substr(0, paths.find(" and "));
  const std::string jsonPath = paths.substr(paths.find(" and ") + 5);
  EXPECT_EQ(textPath.rfind(host::WideToUtf8(install.LogFolder()) + "\\doctor-", 0), 0u) << textPath;
  const std::string text = testing_util::ReadBytes(host::Utf8ToWide(textPath));
  EXPECT_NE(text.find(*fault), std::string::npos) << text;
  EXPECT_NE(testing_util::ReadBytes(host::Utf8ToWide(jsonPath)).find("0xC0000005"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Crashing, DoctorProgramCrashTest, ::testing::ValuesIn(kCrashCases),
                         [](const ::testing::TestParamInfo<CrashCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
