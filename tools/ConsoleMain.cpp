// npvistrel-console: loads the plug-in as a browser does and runs page
// statements and console commands on it (see tools/console/ConsoleSession.h);
// with --doctor, checks the installation instead (tools/doctor/Doctor.h).
#include <windows.h>
// After windows.h, whose types it uses.

#include <string>
#include <vector>

#include "host/ProgramPlace.h"
#include "host/TextUtf8.h"
#include "tools/console/CommandLine.h"
#include "tools/console/ConsoleOutput.h"
#include "tools/console/ConsoleSession.h"
#include "tools/console/OperationLogReader.h"
#include "tools/console/PluginSession.h"
#include "tools/console/ScriptInput.h"
#include "tools/doctor/DeviceChild.h"
#include "tools/doctor/Doctor.h"
#include "tools/doctor/Finding.h"
#include "tools/doctor/ReportPrinter.h"

namespace {

// The plug-in window, the size of a typical element on a counter's page.
const int kWindowWidth = 640;
const int kWindowHeight = 480;

enum ExitCode { kAllRan = 0, kLinesFailed = 1, kCannotStart = 2 };

std::wstring PluginBesideProgram() { return host::ProgramFolder() + L"npVistrel.dll"; }

// "3.0.47.0", from the version resource's fixed part.
std::string VersionText(const WORD (&parts)[4]) {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
         std::to_string(parts[2]) + "." + std::to_string(parts[3]);
}

void WriteLines(console::ConsoleOutput& out, const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.WriteLine(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

int main() {
  console::ConsoleOutput out;
  console::ConsoleOptions options;
  std::string error;
  if (!console::ParseCommandLine(host::ProgramArguments(), &options, &error)) {
    out.WriteLine("npvistrel-console: " + error);
    WriteLines(out, console::UsageText());
    return kCannotStart;
  }
  if (options.showUsage) {
    WriteLines(out, console::UsageText());
    return kAllRan;
  }
  if (options.doctorDeviceChild)
    return doctor::RunDeviceChecksAsChild(options.pluginPath, options.pageAddress);

  doctor::DoctorSetup doctorSetup;
  doctorSetup.pluginPath = options.pluginPath;
  doctorSetup.pluginBesideProgram = PluginBesideProgram();
  doctorSetup.pageAddress = options.pageAddress;
  doctorSetup.logFolder = console::DefaultLogFolder();
  doctorSetup.bridgePort = options.bridgePort;
  if (options.doctor) {
    doctorSetup.checkDevice = options.doctorDevice;
    const doctor::Report report = doctor::RunDoctor(doctorSetup);
    doctor::PrintReport(report, out);
    doctor::WriteAndPrintReportFiles(report, out);
    return doctor::ExitCodeFor(report.findings);
  }

  console::ScriptInput input;
  if (options.scriptPath.empty()) {
    input.OpenStandardInput();
  } else if (!input.OpenFile(options.scriptPath, &error)) {
    out.WriteLine("npvistrel-console: " + error);
    return kCannotStart;
  }

  // Lines the plug-in writes from here on are the session's own (:log new).
  console::OperationLogReader log(console::DefaultLogFolder());
  log.MarkEnd();

  const std::wstring pluginPath =
      options.pluginPath.empty() ? PluginBesideProgram() : options.pluginPath;
  console::PluginSession plugin;
  if (!plugin.Open(pluginPath, kWindowWidth, kWindowHeight, &error, options.pageAddress)) {
    out.WriteLine("npvistrel-console: cannot load the plug-in " + host::WideToUtf8(pluginPath) +
                  ": " + error);
    plugin.Close();
    return kCannotStart;
  }
  const host::PluginVersionInfo& version = plugin.VersionInfo();
  out.WriteLine("npVistrel console: " + host::WideToUtf8(pluginPath) + " (" + version.mimeType +
                ", version " + VersionText(version.productVersion) + "), window " +
                std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight) +
                "; :help lists the commands");

  console::ConsoleSession session(plugin, log,
                                  [&out](const std::string& line) { out.WriteLine(line); });
  // :doctor examines the plug-in this session loaded, its device checks on
  // the session's own instance.
  session.SetDoctorRunner([&](bool withDevice) {
    doctor::DoctorSetup setup = doctorSetup;
    setup.pluginPath = pluginPath;
    setup.pluginHow = "loaded by this session";
    setup.checkDevice = withDevice;
    setup.session = &plugin;
    const doctor::Report report = doctor::RunDoctor(setup);
    doctor::PrintReport(report, out);
    doctor::WriteAndPrintReportFiles(report, out);
  });
  session.ReportEvents();  // the first paint's
  std::string line;
  while (true) {
    if (input.IsInteractive()) out.Write("> ");
    if (!input.NextLine(&line)) break;
    if (!session.RunLine(line, !input.IsInteractive())) break;
  }

  const std::string problems = plugin.Close();
  if (!problems.empty()) {
    out.WriteLine(
        "npvistrel-console: the browser found references or blocks leaked or released "
        "twice:");
    WriteLines(out, problems);
  }
  return session.FailedLines() == 0 && problems.empty() ? kAllRan : kLinesFailed;
}
