#include "tools/doctor/ReportFiles.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include "tools/doctor/FileFacts.h"

namespace doctor {
namespace {

bool WriteFileBytes(const std::wstring& path, const std::string& bytes, std::string* error) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = Utf8(path) + ": " + ErrorText(GetLastError());
    return false;
  }
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  const DWORD code = GetLastError();
  CloseHandle(file);
  if (!ok) {
    *error = Utf8(path) + ": " + ErrorText(code);
    DeleteFileW(path.c_str());
  }
  return ok;
}

std::wstring TemporaryFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  std::wstring folder(temp, length <= MAX_PATH ? length : 0);
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

}  // namespace

std::vector<std::string> ReportLines(const Report& report) {
  std::vector<std::string> lines;
  lines.push_back("npVistrel doctor, " + report.time);
  lines.push_back("computer " + report.computer + ", user " + report.user + ", " + report.system);
  lines.push_back("plug-in examined: " + Utf8(report.examinedPlugin) + " (" + report.examinedHow +
                  ")");
  lines.push_back("bridge crash dumps: " + Utf8(report.crashFolder));
  for (const Finding& finding : report.findings) lines.push_back(FindingLine(finding));
  const size_t faults = CountVerdicts(report.findings, Verdict::kFault);
  const size_t warnings = CountVerdicts(report.findings, Verdict::kWarning);
  std::string summary = std::to_string(faults) + (faults == 1 ? " fault, " : " faults, ") +
                        std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  if (!report.deviceChecked) summary += "; the device was not checked (--no-device)";
  lines.push_back(summary);
  return lines;
}

std::string ReportJson(const Report& report) {
  nlohmann::ordered_json json;
  json["report"] = "npVistrel doctor";
  json["time"] = report.time;
  json["computer"] = report.computer;
  json["user"] = report.user;
  json["system"] = report.system;
  json["plugin"] = Utf8(report.examinedPlugin);
  json["pluginExamined"] = report.examinedHow;
  json["logFolder"] = Utf8(report.logFolder);
  json["crashFolder"] = Utf8(report.crashFolder);
  json["deviceChecked"] = report.deviceChecked;
  nlohmann::ordered_json findings = nlohmann::ordered_json::array();
  for (const Finding& finding : report.findings) {
    nlohmann::ordered_json item;
    item["group"] = finding.group;
    item["check"] = finding.check;
    item["verdict"] = VerdictName(finding.verdict);
    item["found"] = finding.found;
    item["todo"] = finding.todo;
    findings.push_back(item);
  }
  json["findings"] = findings;
  json["faults"] = CountVerdicts(report.findings, Verdict::kFault);
  json["warnings"] = CountVerdicts(report.findings, Verdict::kWarning);
  json["exitCode"] = ExitCodeFor(report.findings);
  // Log lines and registry texts may hold bytes that are not UTF-8: they
  // are replaced rather than failing the report.
  return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool WriteReportFiles(const Report& report, WrittenReport* written, std::string* error) {
  std::string text = "\xEF\xBB\xBF";  // a byte-order mark, for Notepad's sake
  for (const std::string& line : ReportLines(report)) text += line + "\r\n";
  const std::string json = ReportJson(report);

  std::vector<std::wstring> folders;
  if (report.logWritable) folders.push_back(report.logFolder);
  folders.push_back(TemporaryFolder());
  const std::wstring name = L"\\doctor-" + std::wstring(report.stamp.begin(), report.stamp.end());
  std::string problems;
  for (const std::wstring& folder : folders) {
    std::string problem;
    // Two runs in one second keep both reports.
    std::wstring base = folder + name;
    for (int n = 2; n < 100 && (IsFile(base + L".txt") || IsFile(base + L".json")); ++n)
      base = folder + name + L"-" + std::to_wstring(n);
    written->textPath = base + L".txt";
    written->jsonPath = base + L".json";
    if (WriteFileBytes(written->textPath, text, &problem) &&
        WriteFileBytes(written->jsonPath, json, &problem))
      return true;
    DeleteFileW(written->textPath.c_str());
    problems += (problems.empty() ? "" : "; ") + problem;
  }
  *written = WrittenReport();
  *error = problems;
  return false;
}

}  // namespace doctor
