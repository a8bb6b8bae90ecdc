/*
 * Builds findings and turns them into report lines, counts and an exit code. Ok, Warning and Fault
 * all go through Add, which stamps the list's group on the record and appends it to the caller's
 * vector, so several lists can fill one report in turn. That vector must outlive the lists, which
 * hold only a reference to it.
 */
#include "tools/doctor/Finding.h"

#include <algorithm>

namespace doctor {

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kOk:
      return "ok";
    case Verdict::kWarning:
      return "warning";
    case Verdict::kFault:
      return "fault";
  }
  return "fault";
}

void FindingList::Ok(const std::string& check, const std::string& found) {
  Add(check, Verdict::kOk, found, std::string());
}

void FindingList::Warning(const std::string& check, const std::string& found,
                          const std::string& todo) {
  Add(check, Verdict::kWarning, found, todo);
}

void FindingList::Fault(const std::string& check, const std::string& found,
                        const std::string& todo) {
  Add(check, Verdict::kFault, found, todo);
}

void FindingList::Add(const std::string& check, Verdict verdict, const std::string& found,
                      const std::string& todo) {
  all_.push_back(Finding{group_, check, verdict, found, todo});
}

std::string FindingLine(const Finding& finding) {
  std::string line = VerdictName(finding.verdict);
  // "warning" has 7 letters and gets 2 spaces, "ok" gets 7. A verdict name longer than 9 would be
  // cut.
  line.resize(9, ' ');  // the verdicts in one column
  line += finding.group + ", " + finding.check + ": " + finding.found;
  if (!finding.todo.empty()) line += ". To do: " + finding.todo;
  return line;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

size_t CountVerdicts(const std::vector<Finding>& findings, Verdict verdict) {
  return static_cast<size_t>(
      std::count_if(findings.begin(), findings.end(),
                    [verdict](const Finding& f) { return f.verdict == verdict; }));
}

int ExitCodeFor(const std::vector<Finding>& findings) {
  // Warnings alone leave the exit code at 0.
  return CountVerdicts(findings, Verdict::kFault) == 0 ? 0 : 1;
}

}  // namespace doctor
