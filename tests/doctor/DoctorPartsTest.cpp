// The doctor's parts that the fault table does not show one by one: the
// executable reader against the build's real DLLs and damaged files, the
// operation log's last failure, and the two report files.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/doctor/DoctorFixture.h"
#include "tools/doctor/FileChecks.h"
#include "tools/doctor/LogChecks.h"
#include "tools/doctor/PeImage.h"
#include "tools/doctor/ReportFiles.h"

namespace {

using doctor_testing::TestProgramFolder;

// The names of the SDK's .def (commands/sdk/, copied beside the test), undecorated as the DLL
// exports them.
std::vector<std::string> SdkNamesOfTheDefFile() {
  std::vector<std::string> names;
  std::istringstream def(testing_util::ReadBytes(
      TestProgramFolder() + L"\\doctor-lacking-export\\QelCameraInterface.def"));
  std::string line;
  while (std::getline(def, line)) {
    const size_t start = line.find("Qel_");
    if (start == std::string::npos || line.find_first_not_of(" \t") != start) continue;
    names.push_back(line.substr(start, line.find('@') - start));
  }
  return names;
}

TEST(PeImage, ReadsThePluginsImportsAndExports) {
  doctor::PeImage plugin;
  std::string error;
  ASSERT_TRUE(doctor::ReadPeImage(TestProgramFolder() + L"\\npVistrel.dll", &plugin, &error))
      << error;
  std::vector<std::string> expected = SdkNamesOfTheDefFile();
  ASSERT_GT(expected.size(), 20u);
  std::vector<std::string> imported = doctor::ImportsFrom(plugin, "QELCAMERAINTERFACE.DLL");
  std::sort(expected.begin(), expected.end());
  std::sort(imported.begin(), imported.end());
  EXPECT_EQ(imported, expected);
  EXPECT_FALSE(doctor::ImportsFrom(plugin, "Scribe.dll").empty());
  for (const char* entry : {"NP_GetEntryPoints", "NP_Initialize", "NP_Shutdown"})
    EXPECT_EQ(plugin.exports.count(entry), 1u) << entry;
  EXPECT_FALSE(plugin.hasCertificate);

  doctor::PeImage simulator, lacking;
  ASSERT_TRUE(
      doctor::ReadPeImage(TestProgramFolder() + L"\\QelCameraInterface.dll", &simulator, &error));
  EXPECT_TRUE(doctor::MissingExports(plugin, "QelCameraInterface.dll", simulator).empty());
  ASSERT_TRUE(doctor::ReadPeImage(
      TestProgramFolder() + L"\\doctor-lacking-export\\QelCameraInterface.dll", &lacking, &error));
  EXPECT_EQ(doctor::MissingExports(plugin, "QelCameraInterface.dll", lacking),
            std::vector<std::string>{"Qel_MatchFinger"});
}

// A file that is no executable, or one cut short, is told so, not read past
// its end.
TEST(PeImage, RefusesWhatIsNotAWholeExecutable) {
  testing_util::TempFolder folder;
  const std::string dll = testing_util::ReadBytes(TestProgramFolder() + L"\\npVistrel.dll");
  ASSERT_GT(dll.size(), 4096u);
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"text", "not a DLL at all"},
               {"empty", ""},
               {"headers only", dll.substr(0, 1024)},
               {"first half", dll.substr(0, dll.size() / 2)}};
  for (const auto& c : cases) {
    const std::wstring path = folder / L"cut.dll";
    ASSERT_TRUE(testing_util::WriteBytes(path, c.bytes));
    doctor::PeImage image;
    std::string error;
    EXPECT_FALSE(doctor::ReadPeImage(path, &image, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(OperationLog, FailureLinesAreToldFromOthers) {
  const struct {
    const char* text;
    bool failure;
  } lines[] = {
      {u8"StartDevice：启动设备失败(Error-4)", true},
      {u8"FaceVertify：人脸比对失败(Error12)", true},
      {u8"Invoke：启动设备时，传入参数个数错误", true},
      {u8"SiteLock：网页来源 https://evil.example 不在允许列表中，设备方法一律返回 -6", true},
      {u8"CaptureImage：路径 \\\\h\\s\\a.jpg 被拒绝(network path)，返回 -7", true},
      {u8"MatchFinger：指纹数据匹配不通过(Error3)", true},
      {u8"StartDevice：准备启动设备 0", false},
      {u8"StartDevice：启动设备成功", false},
      {u8"InitDevice：初始化设备成功，当前版本号 3.0.47.0", false},
  };
  for (const auto& line : lines)
    EXPECT_EQ(doctor::IsFailureLine(line.text), line.failure) << line.text;
}

std::string TodayName() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char name[16];
  snprintf(name, sizeof name, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return name;
}

// The last failure of today's file, with its own writer's lines before it
// (not those of another process in between); a later success does not hide it.
TEST(OperationLog, ShowsTheLastFailureWithItsWritersLinesBefore) {
  testing_util::TempFolder folder;
  const std::string log =
      u8"2026-01-05 09:00:00.000 [7:7] StartDevice：启动设备失败(Error-4)\r\n"
      u8"2026-01-05 09:00:01.000 [1:2] StartDevice：准备启动设备 (null)\r\n"
      u8"2026-01-05 09:00:01.100 [3:4] GetDeviceCount：准备获取设备个数\r\n"
      u8"2026-01-05 09:00:01.200 [1:2] StartDevice：启动设备失败(Error-4)\r\n"
      u8"2026-01-05 09:00:02.000 [3:4] GetDeviceCount：获取设备个数成功\r\n";
  const std::string todayName = TodayName();
  const std::wstring today(todayName.begin(), todayName.end());
  ASSERT_TRUE(testing_util::WriteBytes(folder / (today + L".log"), log));
  std::vector<doctor::Finding> findings;
  EXPECT_TRUE(doctor::CheckOperationLog(folder.path(), findings));
  const auto last = std::find_if(findings.begin(), findings.end(), [](const doctor::Finding& f) {
    return f.check == "last failure";
  });
  ASSERT_NE(last, findings.end());
  EXPECT_EQ(last->verdict, doctor::Verdict::kWarning);
  EXPECT_EQ(last->found,
            TodayName() +
                u8".log: 2026-01-05 09:00:01.200 [1:2] StartDevice：启动设备失败(Error-4) "
                u8"(after: StartDevice：准备启动设备 (null))");
  const auto size = std::find_if(findings.begin(), findings.end(),
                                 [](const doctor::Finding& f) { return f.check == "today"; });
  ASSERT_NE(size, findings.end());
  EXPECT_EQ(size->found, TodayName() + ".log, " + std::to_string(log.size()) + " bytes, 5 lines");
}

std::vector<std::string> TextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The text file holds what was printed, the JSON twin the same findings;
// without a writable log folder both go to the temporary folder.
TEST(ReportFiles, TextAndJsonTwinsLandInTheLogFolderOrElseInTemp) {
  doctor_testing::CleanInstall install;
  for (const bool logWritable : {true, false}) {
    if (!logWritable) {
      testing_util::RemoveTree(install.LogFolder());
      ASSERT_TRUE(testing_util::WriteBytes(install.LogFolder(), "in the way"));
    }
    const doctor::Report report = doctor::RunDoctor(install.Setup());
    ASSERT_EQ(report.logWritable, logWritable);
    doctor::WrittenReport written;
    std::string error;
    ASSERT_TRUE(doctor::WriteReportFiles(report, &written, &error)) << error;
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring folder = logWritable ? install.LogFolder() + L"\\" : std::wstring(temp);
    EXPECT_EQ(written.textPath.rfind(folder + L"doctor-", 0), 0u);
    EXPECT_EQ(written.jsonPath, written.textPath.substr(0, written.textPath.size() - 4) + L".json");

    const std::string text = testing_util::ReadBytes(written.textPath);
    ASSERT_EQ(text.compare(0, 3, "\xEF\xBB\xBF"), 0) << "UTF-8 with its mark, for Notepad";
    EXPECT_EQ(TextLines(text.substr(3)), doctor::ReportLines(report));

    const nlohmann::json json =
        nlohmann::json::parse(testing_util::ReadBytes(written.jsonPath), nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    ASSERT_EQ(json["findings"].size(), report.findings.size());
    for (size_t i = 0; i < report.findings.size(); ++i) {
      const doctor::Finding& f = report.findings[i];
      EXPECT_EQ(json["findings"][i]["group"], f.group);
      EXPECT_EQ(json["findings"][i]["check"], f.check);
      EXPECT_EQ(json["findings"][i]["verdict"], doctor::VerdictName(f.verdict));
      EXPECT_EQ(json["findings"][i]["found"], f.found);
      EXPECT_EQ(json["findings"][i]["todo"], f.todo);
    }
    EXPECT_EQ(json["exitCode"], doctor::ExitCodeFor(report.findings));
    DeleteFileW(written.textPath.c_str());
    DeleteFileW(written.jsonPath.c_str());
  }
}

}  // namespace

namespace {

const doctor::Finding* SignaturesOf(const std::wstring& folder,
                                    std::vector<doctor::Finding>* findings) {
  doctor::ExaminedPlugin plugin;
  plugin.path = folder + L"\\npVistrel.dll";
  plugin.how = "a signed copy";
  plugin.bridgePrograms = {folder + L"\\npvistrel-bridge.exe"};
  doctor::CheckFiles(plugin, *findings);
  for (const doctor::Finding& f : *findings)
    if (f.check == "signatures") return &f;
  return nullptr;
}

// Copies signed with a throwaway certificate (tests/doctor/sign-copies), the
// bridge's program with the DLLs: each is seen as signed, whatever the
// system makes of the certificate; a file changed after signing is a fault.
TEST(Signatures, SignedCopiesAndOneChangedAfterSigning) {
  const std::wstring copies = TestProgramFolder() + L"\\doctor-signed";
  std::vector<doctor::Finding> signedFindings, tamperedFindings;
  const doctor::Finding* valid = SignaturesOf(copies + L"\\signed", &signedFindings);
  ASSERT_NE(valid, nullptr) << "no signed copies: doctor.sign_copies did not run";
  EXPECT_NE(valid->verdict, doctor::Verdict::kFault) << valid->found;
  for (const char* file : {"npVistrel.dll signed", "Scribe.dll signed",
                           "QelCameraInterface.dll signed", "npvistrel-bridge.exe signed"})
    EXPECT_NE(valid->found.find(file), std::string::npos) << valid->found;
  EXPECT_EQ(valid->found.find("not signed"), std::string::npos) << valid->found;
  EXPECT_EQ(valid->found.find("changed"), std::string::npos) << valid->found;

  const doctor::Finding* tampered = SignaturesOf(copies + L"\\tampered", &tamperedFindings);
  ASSERT_NE(tampered, nullptr);
  EXPECT_EQ(tampered->verdict, doctor::Verdict::kFault) << tampered->found;
  for (const char* file : {"Scribe.dll", "npvistrel-bridge.exe"})
    EXPECT_NE(tampered->found.find(std::string(file) +
                                   " signed, but the file was changed after signing"),
              std::string::npos)
        << tampered->found;
  EXPECT_EQ(tampered->found.find("npVistrel.dll signed, but"), std::string::npos)
      << tampered->found;
}

}  // namespace
