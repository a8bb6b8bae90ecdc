// What the doctor found: one record per check, with its verdict, what it
// found and what to do, in words a field engineer can act on.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace doctor {

enum class Verdict { kOk, kWarning, kFault };

// "ok", "warning", "fault".
const char* VerdictName(Verdict verdict);

struct Finding {
  std::string group;  // "registration", "install", "files", "log", "site lock", "bridge", "device"
  std::string check;  // what was checked within the group: "Path", "Scribe.dll", ...
  Verdict verdict = Verdict::kOk;
  std::string found;  // UTF-8, without a final full stop
  std::string todo;   // what to do about it; empty when nothing
};

// The findings of one group, added in the order the checks ran.
class FindingList {
 public:
  FindingList(std::vector<Finding>& all, std::string group) : all_(all), group_(std::move(group)) {}

  void Ok(const std::string& check, const std::string& found);
  void Warning(const std::string& check, const std::string& found, const std::string& todo);
  void Fault(const std::string& check, const std::string& found, const std::string& todo);
  void Add(const std::string& check, Verdict verdict, const std::string& found,
           const std::string& todo);

 private:
  std::vector<Finding>& all_;
  std::string group_;
};

// The line of a finding, as printed and written into the text report:
//   "fault    registration, Path: <found>. To do: <todo>"
std::string FindingLine(const Finding& finding);

// Items of what a finding found, as a list in its text: "a, b, c".
std::string Joined(const std::vector<std::string>& items);

size_t CountVerdicts(const std::vector<Finding>& findings, Verdict verdict);

// 0 when nothing is a fault, 1 when something is.
int ExitCodeFor(const std::vector<Finding>& findings);

}  // namespace doctor
