// The doctor's device checks load the plug-in and its camera SDK; a DLL that
// crashes or hangs there must not take the doctor with it. npvistrel-console
// --doctor on a copy of the installation whose SDK crashes when called, or
// whose plug-in crashes while it loads: the report is printed and written,
// and the fault names the check and the exception. The same faults, and a
// hang, through RunDoctor; and the child's lines read back.
#include <windows.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/ProgramPlace.h"
#include "host/TextUtf8.h"
#include "tests/console/ConsoleRun.h"
#include "tests/doctor/DoctorFixture.h"
#include "tools/doctor/ChildLines.h"
#include "tools/doctor/ChildProcess.h"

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

  std::string textPath, jsonPath;
  ASSERT_TRUE(DoctorReportPaths(run, &textPath, &jsonPath)) << run.output;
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

using doctor::Finding;
using doctor::Verdict;

struct ChildCase {
  const char* name;
  const wchar_t* folder;
  const wchar_t* file;
  // The device findings, "check verdict" each, in order, and a piece of
  // the last one.
  std::vector<std::string> device;
  const char* piece;
};

void PrintTo(const ChildCase& c, std::ostream* out) { *out << c.name; }

const ChildCase kChildCases[] = {
    {"SdkCrashingInInitDevice", L"doctor-crashing-sdk", L"QelCameraInterface.dll",
     {"InitDevice fault"}, "crashed in InitDevice, in the plug-in or the camera SDK it calls: "
                           "exception 0xC0000005 (access violation)"},
    // What the checks found before the crash reaches the report.
    {"SdkCrashingInGetDeviceCount", L"doctor-crashing-count", L"QelCameraInterface.dll",
     {"InitDevice ok", "GetDeviceCount fault"}, "exception 0xC0000005 (access violation)"},
    {"PluginCrashingInNpInitialize", L"doctor-crashing-plugin", L"npVistrel.dll", {"load fault"},
     "crashed while npVistrel.dll (and Scribe.dll and QelCameraInterface.dll beside it) was "
     "loaded"},
    {"SdkHangingInInitDevice", L"doctor-hanging-sdk", L"QelCameraInterface.dll",
     {"InitDevice fault"}, "no answer within 5 s in InitDevice"},
};

class DoctorChildTest : public ::testing::TestWithParam<ChildCase> {};

TEST_P(DoctorChildTest, FaultIsTheDevicesAndTheOtherChecksStand) {
  const ChildCase& c = GetParam();
  CleanInstall install;
  doctor::DoctorSetup setup = install.Setup();
  setup.checkRelay = false;  // seconds of waiting for a bridge, which is not what this is about
  const doctor::Report clean = doctor::RunDoctor(setup);
  ASSERT_NO_FATAL_FAILURE(UseFileOf(install, c.folder, c.file));
  setup.checkDevice = true;
  setup.deviceTimeLimitMs = 5000;
  const doctor::Report report = doctor::RunDoctor(setup);

  std::vector<std::string> device;
  std::vector<Finding> others;
  for (const Finding& f : report.findings) {
    if (f.group == "device")
      device.push_back(f.check + " " + doctor::VerdictName(f.verdict));
    else
      others.push_back(f);
  }
  EXPECT_EQ(device, c.device);
  ASSERT_FALSE(report.findings.empty());
  const Finding& last = report.findings.back();
  EXPECT_NE(last.found.find(c.piece), std::string::npos) << last.found;
  EXPECT_FALSE(last.todo.empty());
  // Every other group is as it was without the device: a replaced file
  // changes the files' lines, nothing else.
  ASSERT_EQ(others.size(), clean.findings.size());
  for (size_t i = 0; i < others.size(); ++i) {
    if (others[i].group == "files") continue;
    EXPECT_EQ(FindingLine(others[i]), FindingLine(clean.findings[i]));
  }
  EXPECT_EQ(doctor::ExitCodeFor(report.findings), 1);
}

INSTANTIATE_TEST_SUITE_P(Faulty, DoctorChildTest, ::testing::ValuesIn(kChildCases),
                         [](const ::testing::TestParamInfo<ChildCase>& info) {
                           return std::string(info.param.name);
                         });

// The child's lines among a plug-in's own output, a crash line made as the
// exception filter makes it, and lines that are not whole.
TEST(ChildLines, AreReadBackFromAmongOtherOutput) {
  Finding first{"device", "InitDevice", Verdict::kOk, u8"0, \"设备\"\n", ""};
  Finding second{"device", "references", Verdict::kWarning, "leaked", "report it"};
  char crash[doctor::kChildCrashLineSize];
  const size_t crashLength = doctor::FormatChildCrashLine(crash, 0xC0000005u, "GetDeviceCount");
  const std::string output = "Object set/get test succeeded!\r\n" + doctor::ChildStepLine("load") +
                             doctor::ChildStepLine("InitDevice") + doctor::ChildFindingLine(first) +
                             "HWND set" + doctor::ChildStepLine("GetDeviceCount") +
                             doctor::ChildFindingLine(second) + std::string(crash, crashLength) +
                             "npvistrel-doctor-child {\"finding\":{\"group\":\"device\"";
  const doctor::ChildReport report = doctor::ReadChildLines(output);
  ASSERT_EQ(report.findings.size(), 2u);
  EXPECT_EQ(FindingLine(report.findings[0]), FindingLine(first));
  EXPECT_EQ(FindingLine(report.findings[1]), FindingLine(second));
  EXPECT_EQ(report.lastStep, "GetDeviceCount");
  EXPECT_TRUE(report.crashReported);
  EXPECT_EQ(report.crashCode, 0xC0000005u);
  EXPECT_EQ(report.crashStep, "GetDeviceCount");
  EXPECT_FALSE(report.done);
  EXPECT_TRUE(doctor::ReadChildLines(doctor::ChildDoneLine()).done);
}

TEST(ChildProcess, ArgumentsAreQuotedAsTheRuntimeReadsThem) {
  const struct {
    const wchar_t* argument;
    const wchar_t* quoted;
  } cases[] = {
      {L"--plugin", L"--plugin"},
      {L"", L"\"\""},
      {L"C:\\Program Files\\npVistrel\\npVistrel.dll",
       L"\"C:\\Program Files\\npVistrel\\npVistrel.dll\""},
      {L"C:\\a b\\", L"\"C:\\a b\\\\\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::QuotedArgument(c.argument), c.quoted) << host::WideToUtf8(c.argument);
}

}  // namespace
