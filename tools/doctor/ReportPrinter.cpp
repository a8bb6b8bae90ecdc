#include "tools/doctor/ReportPrinter.h"

#include <windows.h>

#include "tools/doctor/FileFacts.h"

namespace doctor {
namespace {

WORD ColourOf(Verdict verdict) {
  switch (verdict) {
    case Verdict::kOk:
      return FOREGROUND_GREEN | FOREGROUND_INTENSITY;
    case Verdict::kWarning:
      return FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY;
    case Verdict::kFault:
      return FOREGROUND_RED | FOREGROUND_INTENSITY;
  }
  return FOREGROUND_RED | FOREGROUND_INTENSITY;
}

}  // namespace

void PrintReport(const Report& report, console::ConsoleOutput& out) {
  const std::vector<std::string> lines = ReportLines(report);
  // The header's lines, then one a finding, then the summary.
  const size_t firstFinding = lines.size() - report.findings.size() - 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i < firstFinding || i >= firstFinding + report.findings.size()) {
      out.WriteLine(lines[i]);
      continue;
    }
    const Verdict verdict = report.findings[i - firstFinding].verdict;
    const std::string word = VerdictName(verdict);
    out.WriteColoured(word, ColourOf(verdict));
    out.WriteLine(lines[i].substr(word.size()));
  }
}

void WriteAndPrintReportFiles(const Report& report, console::ConsoleOutput& out) {
  WrittenReport written;
  std::string error;
  if (!WriteReportFiles(report, &written, &error)) {
    out.WriteLine("the report could not be written: " + error);
    return;
  }
  out.WriteLine("report written to " + Utf8(written.textPath) + " and " + Utf8(written.jsonPath));
}

}  // namespace doctor
