// The report on the console's output, the verdicts coloured when that is a
// console window (green ok, yellow warning, red fault).
#pragma once

#include "tools/console/ConsoleOutput.h"
#include "tools/doctor/Doctor.h"
#include "tools/doctor/ReportFiles.h"

namespace doctor {

void PrintReport(const Report& report, console::ConsoleOutput& out);

// Writes the two files and prints where they went (or why they did not).
void WriteAndPrintReportFiles(const Report& report, console::ConsoleOutput& out);

}  // namespace doctor
