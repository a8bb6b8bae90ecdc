#include "tools/doctor/IsolatedDeviceChecks.h"

#include "host/TextUtf8.h"
#include "tools/doctor/ChildLines.h"
#include "tools/doctor/ChildProcess.h"
#include "tools/doctor/DeviceChild.h"
#include "host/ExceptionNames.h"
#include "tools/doctor/FileFacts.h"
#include "tools/doctor/InstallRecords.h"

namespace doctor {
namespace {

const char kAfterwards[] =
    "; the checks after it did not run. A browser or the bridge that loads this plug-in ends "
    "the same way";
std::string Todo() {
  return "mend the faults of the files above first; make sure QelCameraInterface.dll and "
         "Scribe.dll are the ones the package shipped (" + ReinstallFilesTodo() +
         "); if it goes on, attach this report (and the bridge's crash dumps, if any) to a "
         "ticket. --no-device runs the other checks alone";
}

// Where the step's code runs, for the finding.
std::string WhereStepRuns(const std::string& step) {
  if (step == "load" || step.empty() || step == "start")
    return "while npVistrel.dll (and Scribe.dll and QelCameraInterface.dll beside it) was loaded "
           "and initialised as a browser does";
  if (step == "unload") return "while the plug-in was shut down and unloaded";
  return "in " + step + ", in the plug-in or the camera SDK it calls";
}

std::string CheckOf(const std::string& step) {
  return step.empty() || step == "start" ? "load" : step;
}

}  // namespace

void CheckDeviceInChild(const std::wstring& program, const std::wstring& pluginPath,
                        const std::string& pageAddress, unsigned timeLimitMs,
                        std::vector<Finding>& all) {
  FindingList findings(all, "device");
  const ChildRun run =
      RunChild(program,
               {kDeviceChecksArgument, L"--plugin", pluginPath, L"--origin",
                host::Utf8ToWide(pageAddress)},
               timeLimitMs);
  if (!run.started) {
    findings.Fault("child process",
                   "the device checks run in a process of their own, but " + Utf8(program) +
                       " could not be started: " + run.startError,
                   "run the doctor from the installation folder, as npvistrel-console.exe is "
                   "there, or with --no-device");
    return;
  }
  const ChildReport report = ReadChildLines(run.output);
  all.insert(all.end(), report.findings.begin(), report.findings.end());

  const std::string step = report.crashReported ? report.crashStep : report.lastStep;
  const std::string check = CheckOf(step);
  if (run.timedOut) {
    findings.Fault(check,
                   "no answer within " + std::to_string(timeLimitMs / 1000) + " s " +
                       WhereStepRuns(step) + ": it hangs, and its process was ended" + kAfterwards,
                   "check that no other program or page holds the camera, unplug it and plug it "
                   "in again; then " +
                       Todo());
    return;
  }
  if (report.crashReported || host::IsExceptionCode(run.exitCode)) {
    const uint32_t code = report.crashReported ? report.crashCode : run.exitCode;
    findings.Fault(check, "crashed " + WhereStepRuns(step) + ": exception " + host::ExceptionText(code) +
                              kAfterwards,
                   Todo());
    return;
  }
  if (!report.done || run.exitCode != 0)
    findings.Fault(check,
                   "the process of the device checks ended with exit code " +
                       std::to_string(run.exitCode) + " " + WhereStepRuns(step) +
                       ", before its checks were done",
                   Todo());
}

}  // namespace doctor
