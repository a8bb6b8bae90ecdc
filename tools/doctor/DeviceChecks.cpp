#include "tools/doctor/DeviceChecks.h"
#include "tools/doctor/InstallRecords.h"

#include "tools/console/ValueText.h"

namespace doctor {
namespace {

// The plug-in window, as the console makes it.
const int kWindowWidth = 640;
const int kWindowHeight = 480;

// The codes InitDevice gives (docs/page-api.md).
const int kVersionUnreadable = -5;
const int kSiteRefused = -6;
const int kSdkDidNotStart = 100;

void Announce(const StepObserver& onStep, const char* step) {
  if (onStep) onStep(step);
}

console::StatementOutcome Call(console::PluginSession& session, const char* method,
                               const StepObserver& onStep) {
  Announce(onStep, method);
  console::Statement statement;
  statement.kind = console::StatementKind::MethodCall;
  statement.member = method;
  return session.Run(statement);
}

std::string Shown(const console::StatementOutcome& outcome) {
  return outcome.ok ? console::FormatValue(outcome.value) : "error: " + outcome.error;
}

bool IsNumber(const console::StatementOutcome& outcome) {
  return outcome.ok && outcome.value.type == console::ValueType::Int32;
}

void RunCalls(console::PluginSession& session, const std::string& pageAddress,
              FindingList& findings, const StepObserver& onStep) {
  const console::StatementOutcome init = Call(session, "InitDevice", onStep);
  const int initCode = IsNumber(init) ? init.value.int32 : 0;
  bool initialised = false;
  if (!IsNumber(init)) {
    findings.Fault("InitDevice", "gave " + Shown(init) + " instead of a number",
                   ReinstallFilesTodo() + ": the plug-in does not answer as it should");
  } else if (initCode == 0) {
    findings.Ok("InitDevice", "0");
    initialised = true;
  } else if (initCode == kVersionUnreadable) {
    findings.Warning("InitDevice",
                     "-5: the camera SDK started, but the plug-in could not read its own version",
                     ReinstallFilesTodo());
    initialised = true;
  } else if (initCode == kSiteRefused) {
    findings.Warning("InitDevice",
                     "-6: the site lock refused the console's page " + pageAddress +
                         ", so the device was not reached",
                     "run the doctor again with --origin and a listed origin, or allow local "
                     "pages (AllowLocalPages 1)");
    return;
  } else if (initCode == kSdkDidNotStart) {
    findings.Fault("InitDevice", "100: the camera SDK did not initialise",
                   "check the camera's cable and driver (does the maker's own tool see it?), "
                   "that no other program or page holds it, and that the vendor's SDK files "
                   "are beside npVistrel.dll");
    return;
  } else {
    findings.Fault("InitDevice", std::to_string(initCode) + " from the camera SDK",
                   "look the code up in the vendor's SDK documentation");
  }

  if (initialised) {
    const console::StatementOutcome count = Call(session, "GetDeviceCount", onStep);
    if (!IsNumber(count))
      findings.Fault("GetDeviceCount", "gave " + Shown(count) + " instead of a number",
                     ReinstallFilesTodo());
    else if (count.value.int32 > 0)
      findings.Ok("GetDeviceCount", std::to_string(count.value.int32) + " camera(s)");
    else if (count.value.int32 == 0)
      findings.Fault("GetDeviceCount", "0: the SDK sees no camera",
                     "connect the camera, check its driver, and try another USB port");
    else
      findings.Fault("GetDeviceCount", std::to_string(count.value.int32) + " from the camera SDK",
                     "look the code up in the vendor's SDK documentation");
  }

  const console::StatementOutcome version = Call(session, "GetVersion", onStep);
  const WORD* parts = session.VersionInfo().productVersion;
  const std::string expected = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
                               std::to_string(parts[2]) + "." + std::to_string(parts[3]);
  if (!version.ok || version.value.type != console::ValueType::String) {
    findings.Fault("GetVersion", "gave " + Shown(version) + " instead of a text",
                   ReinstallFilesTodo());
  } else if (version.value.text != expected) {
    findings.Warning("GetVersion",
                     "\"" + version.value.text + "\", but the file's version resource says " +
                         expected + ": another copy of npVistrel.dll answered",
                     "close the programs that hold another copy, and remove old copies");
  } else {
    findings.Ok("GetVersion", "\"" + version.value.text + "\"");
  }

  if (initialised) {
    const console::StatementOutcome release = Call(session, "ReleaseDevice", onStep);
    if (release.ok)
      findings.Ok("ReleaseDevice", Shown(release));
    else
      findings.Fault("ReleaseDevice", Shown(release), ReinstallFilesTodo());
  }
}

}  // namespace

void CheckDevice(const std::wstring& pluginPath, const std::string& pageAddress,
                 std::vector<Finding>& all, const StepObserver& onStep) {
  FindingList findings(all, "device");
  console::PluginSession session;
  Announce(onStep, "load");
  std::string error;
  if (!session.Open(pluginPath, kWindowWidth, kWindowHeight, &error, pageAddress)) {
    session.Close();
    findings.Fault("load", "the plug-in could not be loaded as a browser loads it: " + error,
                   "mend the faults of the files above first; then " + ReinstallFilesTodo());
    return;
  }
  RunCalls(session, pageAddress, findings, onStep);
  Announce(onStep, "unload");
  const std::string problems = session.Close();
  if (!problems.empty())
    findings.Warning("references",
                     "the browser host found references or blocks leaked or "
                     "released twice: " +
                         problems,
                     "report it with this file attached: it is the plug-in's fault");
}

void CheckDeviceWith(console::PluginSession& session, const std::string& pageAddress,
                     std::vector<Finding>& all) {
  FindingList findings(all, "device");
  if (!session.IsOpen()) {
    findings.Fault("load", "the session holds no plug-in", "start the console again");
    return;
  }
  RunCalls(session, pageAddress, findings, nullptr);
}

}  // namespace doctor
