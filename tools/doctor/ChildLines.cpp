#include "tools/doctor/ChildLines.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace doctor {

const char kChildLinePrefix[] = "npvistrel-doctor-child ";

namespace {

std::string Line(const nlohmann::json& object) {
  // Texts from the plug-in that are not UTF-8 are replaced rather than
  // losing the line.
  return kChildLinePrefix + object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "\r\n";
}

std::string Text(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool VerdictOf(const std::string& name, Verdict* verdict) {
  for (const Verdict v : {Verdict::kOk, Verdict::kWarning, Verdict::kFault})
    if (name == VerdictName(v)) {
      *verdict = v;
      return true;
    }
  return false;
}

void Take(const nlohmann::json& object, ChildReport& report) {
  if (!object.is_object()) return;
  if (object.contains("step") && !object.contains("crash")) {
    report.lastStep = Text(object, "step");
  } else if (object.contains("finding")) {
    const nlohmann::json& item = object["finding"];
    if (!item.is_object()) return;
    Finding finding;
    finding.group = Text(item, "group");
    finding.check = Text(item, "check");
    finding.found = Text(item, "found");
    finding.todo = Text(item, "todo");
    if (finding.group.empty() || finding.check.empty() ||
        !VerdictOf(Text(item, "verdict"), &finding.verdict))
      return;
    report.findings.push_back(finding);
  } else if (object.contains("crash")) {
    const nlohmann::json& code = object["crash"];
    if (!code.is_number_unsigned()) return;
    report.crashReported = true;
    report.crashCode = code.get<uint32_t>();
    report.crashStep = Text(object, "step");
  } else if (object.contains("done")) {
    report.done = true;
  }
}

}  // namespace

std::string ChildStepLine(const std::string& step) { return Line({{"step", step}}); }

std::string ChildFindingLine(const Finding& finding) {
  return Line({{"finding",
                {{"group", finding.group},
                 {"check", finding.check},
                 {"verdict", VerdictName(finding.verdict)},
                 {"found", finding.found},
                 {"todo", finding.todo}}}});
}

std::string ChildDoneLine() { return Line({{"done", true}}); }

size_t FormatChildCrashLine(char* line, uint32_t code, const char* step) {
  const int length = std::snprintf(line, kChildCrashLineSize, "%s{\"crash\":%lu,\"step\":\"%.60s\"}\r\n",
                                   kChildLinePrefix, static_cast<unsigned long>(code), step);
  if (length < 0) return 0;
  return static_cast<size_t>(length) < kChildCrashLineSize ? static_cast<size_t>(length)
                                                           : kChildCrashLineSize - 1;
}

ChildReport ReadChildLines(const std::string& output) {
  ChildReport report;
  const std::string prefix = kChildLinePrefix;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A diagnostic written without its line break may stand before ours.
    const size_t at = line.find(prefix);
    if (at == std::string::npos) continue;
    const nlohmann::json object =
        nlohmann::json::parse(line.substr(at + prefix.size()), nullptr, false);
    if (!object.is_discarded()) Take(object, report);
  }
  return report;
}

}  // namespace doctor
