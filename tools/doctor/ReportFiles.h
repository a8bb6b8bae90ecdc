// The doctor's report as text lines (printed, and written as a UTF-8 file)
// and as JSON, and the two files written where a ticket can take them.
#pragma once

#include <string>
#include <vector>

#include "tools/doctor/Doctor.h"

namespace doctor {

// The header (time, computer, plug-in examined, the bridge's crash dumps'
// folder), one line per finding (FindingLine), and the summary.
std::vector<std::string> ReportLines(const Report& report);

// The same as one JSON object: the header's facts, "findings" (group,
// check, verdict, found, todo), the counts and the exit code.
std::string ReportJson(const Report& report);

struct WrittenReport {
  std::wstring textPath;  // doctor-YYYYMMDD-HHMMSS.txt
  std::wstring jsonPath;  // doctor-YYYYMMDD-HHMMSS.json
};

// Into the log folder when it can be written, else into the temporary
// folder. false with the reason in `error` when neither takes them.
bool WriteReportFiles(const Report& report, WrittenReport* written, std::string* error);

}  // namespace doctor
