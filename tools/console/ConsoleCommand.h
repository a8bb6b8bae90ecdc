// The console's own commands, written on a line of their own that starts
// with ':'. They are not page statements: they act on the console, the
// plug-in window or the camera simulator.
//   :wait MS          handle window messages for MS milliseconds, printing events
//   :button CODE      the simulator presses a device button
//   :face PATH        the simulator presents a face image
//   :liveness RESULT  the simulator reports a liveness result
//   :screenshot PATH  the plug-in window as a PNG file
//   :log [N]          the newest N lines of the operation log (20 when N is left out)
//   :log new          the lines written since the console started
//   :doctor [no-device]  the installation's check-up (npvistrel-console --doctor),
//                        its device checks on this session's plug-in
//   :help             the syntax and these commands
//   :quit             ends the session
#pragma once

#include <cstdint>
#include <string>

namespace console {

enum class CommandKind { Wait, Button, Face, Liveness, Screenshot, LogTail, LogNew, Doctor, Help,
                         Quit };

struct ConsoleCommand {
  CommandKind kind = CommandKind::Help;
  // milliseconds, button code, liveness result, line count, or for :doctor
  // 1 with the device checks and 0 without
  int32_t number = 0;
  std::string text;    // a path (UTF-8)
};

struct CommandParseResult {
  bool ok = false;
  ConsoleCommand command;
  std::string error;
};

// `line` starts with ':'. A path is the rest of the line, without the
// double quotes around it if it has them (backslashes stay as they are).
CommandParseResult ParseConsoleCommand(const std::string& line);

// The lines that :help prints.
const char* ConsoleHelpText();

}  // namespace console
