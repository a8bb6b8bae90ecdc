// A console session: runs the lines of a script or of the prompt one by one
// against the plug-in, and prints what a page would see.
//
// For each line that is not blank or a # comment it prints an echo
// ("> plugin.InitDevice()") unless the line was typed at the prompt, then
// the result ("0", "\"3.0.47.0\"", "undefined", "object",
// "error: the call failed") or what the console command did, then each page
// event raised meanwhile ("event: CatchButtonMessage(3)"). A line that the
// console cannot run (bad syntax, an unknown console command, a wrong
// argument, a command that failed) gets "line N: what is wrong", and the
// session goes on.
#pragma once

#include <functional>
#include <string>

#include "tools/console/ConsoleCommand.h"
#include "tools/console/OperationLogReader.h"
#include "tools/console/PluginSession.h"
#include "host/SimulatorControls.h"

namespace console {

class ConsoleSession {
 public:
  using LineWriter = std::function<void(const std::string& utf8Line)>;
  // Runs the check-up for :doctor and prints it (the program's own printer,
  // which colours the verdicts).
  using DoctorRunner = std::function<void(bool withDevice)>;

  // The log reader's mark is where :log new starts.
  ConsoleSession(PluginSession& plugin, const OperationLogReader& log, LineWriter writeLine);

  // Runs the next line of the input; false once :quit asked to end.
  bool RunLine(const std::string& line, bool echo);
  // Prints the page events that came since the last report.
  void ReportEvents();
  // Without one, :doctor is a line that cannot be run.
  void SetDoctorRunner(DoctorRunner runner) { doctor_ = std::move(runner); }

  // Lines that could not be run, so far.
  size_t FailedLines() const { return failedLines_; }

 private:
  void RunStatement(const std::string& text);
  bool RunCommand(const std::string& text);  // false for :quit
  void WaitForEvents(int milliseconds);
  void PrintLog(const std::vector<std::string>& lines, const char* noneText);
  // "line N: message", or "line N, column C: message" for a column above 0.
  void LineFailed(const std::string& message, size_t column = 0);

  PluginSession& plugin_;
  const OperationLogReader& log_;
  LineWriter writeLine_;
  DoctorRunner doctor_;
  host::SimulatorControls simulator_;
  size_t lineNumber_ = 0;
  size_t failedLines_ = 0;
};

}  // namespace console
