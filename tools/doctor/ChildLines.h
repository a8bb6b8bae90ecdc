// What the doctor's child process (npvistrel-console --doctor-device-checks)
// writes on its standard output, one line each, and how the doctor reads it
// back. Each line is the prefix and one JSON object:
//   npvistrel-doctor-child {"step":"InitDevice"}        a check begins
//   npvistrel-doctor-child {"finding":{...}}            group, check, verdict, found, todo
//   npvistrel-doctor-child {"crash":3221225477,"step":"InitDevice"}
//   npvistrel-doctor-child {"done":true}                every check ran
// Other lines (a plug-in's own diagnostics) are not the doctor's and are
// passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/doctor/Finding.h"

namespace doctor {

extern const char kChildLinePrefix[];  // "npvistrel-doctor-child "

// Each with its line break.
std::string ChildStepLine(const std::string& step);
std::string ChildFindingLine(const Finding& finding);
std::string ChildDoneLine();
// Written from an unhandled-exception filter: no allocation, into `line`
// (at least kChildCrashLineSize bytes); returns its length. `step` is one
// of the checks' own names (plain ASCII).
constexpr size_t kChildCrashLineSize = 160;
size_t FormatChildCrashLine(char* line, uint32_t code, const char* step);

struct ChildReport {
  std::vector<Finding> findings;  // in the order written
  std::string lastStep;           // "" when no check began
  bool done = false;
  bool crashReported = false;
  uint32_t crashCode = 0;
  std::string crashStep;
};

ChildReport ReadChildLines(const std::string& output);

}  // namespace doctor
