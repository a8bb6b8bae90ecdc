// Runs npvistrel-console.exe (the one beside the test program) as a child
// process, with standard input given and standard output read back.
#pragma once

#include <string>
#include <vector>

struct ConsoleRun {
  bool started = false;
  unsigned long exitCode = 0;
  std::string output;              // the raw bytes
  std::vector<std::string> lines;  // split at line breaks, CR dropped
};

// `arguments` are quoted one by one. The child inherits this process's
// environment (set USERPROFILE before) and, unless `folder` names another,
// its current folder.
ConsoleRun RunConsole(const std::vector<std::wstring>& arguments, const std::string& input = "",
                      const std::wstring& folder = L"");

// The doctor's line "report written to TEXT and JSON": the two paths; false
// when the run printed no such line.
bool DoctorReportPaths(const ConsoleRun& run, std::string* textPath, std::string* jsonPath);

// The folder of the test program, with a trailing backslash.
std::wstring ProgramFolder();
