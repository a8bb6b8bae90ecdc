#include "tools/doctor/BridgeStatusChecks.h"

#include <windows.h>

#include <cstdlib>

#include "host/ExceptionNames.h"
#include "tools/doctor/FileFacts.h"

namespace doctor {
namespace {

std::wstring Normalised(const std::wstring& path) {
  std::wstring full = FullPathOf(path);
  // 8.3 names made long, where the file is there to ask.
  const DWORD longNeeded = GetLongPathNameW(full.c_str(), nullptr, 0);
  if (longNeeded > 0) {
    std::wstring buffer(longNeeded, L'\0');
    const DWORD length = GetLongPathNameW(full.c_str(), &buffer[0], longNeeded);
    if (length > 0 && length < longNeeded) full = buffer.substr(0, length);
  }
  for (wchar_t& c : full)
    if (c == L'/') c = L'\\';
  return full;
}

// "0xC0000005 (access violation)" of a code as the bridge writes it.
std::string CodeText(const std::string& code) {
  if (code.size() > 2 && (code[0] == '0') && (code[1] == 'x' || code[1] == 'X')) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(code.c_str() + 2, &end, 16);
    if (end != nullptr && *end == '\0') return host::ExceptionText(static_cast<uint32_t>(value));
  }
  return code;
}

std::string LastEndText(const BridgeLastEnd& end) {
  std::string text = end.reason == "crash" ? "a crash"
                     : end.reason == "hang" ? "a hang (it stopped answering and was ended)"
                                            : "\"" + end.reason + "\"";
  if (!end.code.empty()) text += ", " + CodeText(end.code);
  text += ", at " + LocalTimeOfMs(end.at);
  text += end.dump.empty() ? ", no dump written" : ", dump " + end.dump;
  return text;
}

void JudgeAnswered(const BridgeStatus& status, const ExpectedPlugin& expected,
                   FindingList& findings) {
  if (!status.hasSupervisor) {
    findings.Warning("status",
                     "the bridge answers /v1/status, version " +
                         (status.version.empty() ? std::string("unknown") : status.version) +
                         ", without its processes and plug-in: an older bridge, which a crash "
                         "of the plug-in ends",
                     "install the current package, whose bridge starts its plug-in again after "
                     "a crash");
    return;
  }
  std::string text = "bridge " + status.version + " on port " + std::to_string(status.port) +
                     ": supervisor process " + std::to_string(status.supervisorPid) + " since " +
                     LocalTimeOfMs(status.supervisorStarted);
  if (!status.hasWorker) {
    findings.Warning("status",
                     text + "; no worker process holds the plug-in now: the bridge is "
                            "restarting it, and pages get no answer meanwhile",
                     "wait a minute and run the doctor again; if it stays so, see the restarts "
                     "and crash dumps below");
  } else {
    findings.Ok("status", text + ", worker process " + std::to_string(status.workerPid) +
                              " since " + LocalTimeOfMs(status.workerStarted) + ", " +
                              std::to_string(status.instances) + " page(s) served");
    const std::string loaded = Utf8(status.plugin) + (status.pluginVersion.empty()
                                                          ? std::string()
                                                          : ", version " + status.pluginVersion);
    if (status.plugin.empty())
      findings.Warning("plug-in loaded", "the bridge does not say which npVistrel.dll it loaded",
                       "install the current package");
    else if (expected.path.empty() || SamePath(status.plugin, expected.path))
      findings.Ok("plug-in loaded", loaded + (expected.path.empty() ? "" : ", " + expected.how));
    else
      findings.Warning("plug-in loaded",
                       loaded + ", not " + expected.how + " (" + Utf8(expected.path) +
                           "): pages through the bridge get another copy than NPAPI browsers",
                       "end npvistrel-bridge.exe (Task Manager) and start the one beside the "
                       "registered plug-in, or log on again; remove the other copy");
  }

  if (status.restarts == 0 && !status.lastEnd.present) {
    findings.Ok("restarts", "none: the worker has not ended since the bridge started");
  } else {
    std::string restarts = std::to_string(status.restarts) +
                           " restart(s) of the worker since the bridge started";
    if (status.lastEnd.present) restarts += "; the last end: " + LastEndText(status.lastEnd);
    findings.Warning("restarts", restarts,
                     "attach the dump, the bridge's log (bridge-YYYYMMDD.log) and this report to a "
                     "ticket; a crash in the plug-in or the camera SDK also shows in the device "
                     "checks");
  }
  if (status.backoffMs > 0)
    findings.Warning("back-off",
                     "after repeated ends of the worker the supervisor waits " +
                         std::to_string(status.backoffMs) +
                         " ms before it starts it again; pages get no answer meanwhile",
                     "look at the restarts and crash dumps: the worker keeps crashing or "
                     "hanging");
}

}  // namespace

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return _wcsicmp(Normalised(a).c_str(), Normalised(b).c_str()) == 0;
}

void JudgeBridgeStatus(const StatusAnswer& answer, const ExpectedPlugin& expected,
                       FindingList& findings) {
  switch (answer.outcome) {
    case StatusOutcome::kAnswered:
      JudgeAnswered(answer.status, expected, findings);
      return;
    case StatusOutcome::kOtherAnswer:
      if (answer.httpStatus == 403)
        findings.Warning("status",
                         "the bridge refused /v1/status asked without an Origin (403): a bridge "
                         "older than this doctor, which answers pages only and tells nothing of "
                         "its processes and plug-in",
                         "install the current package, whose bridge starts its plug-in again "
                         "after a crash");
      else
        findings.Warning("status",
                         "the bridge's /v1/status gave no status (" + answer.detail +
                             "): an older bridge, or another program on its port",
                         "install the current package");
      return;
    case StatusOutcome::kNoAnswer:
    case StatusOutcome::kNoConnection:
      return;  // the running check says so
  }
}

}  // namespace doctor
