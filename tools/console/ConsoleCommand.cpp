#include "tools/console/ConsoleCommand.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace console {
namespace {

const int32_t kDefaultLogLines = 20;
// An hour: a longer wait is a typing slip rather than a wish.
const int32_t kLongestWait = 3600 * 1000;

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool ReadInt32(const std::string& text, int32_t* value) {
  if (text.empty()) return false;
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  errno = 0;
  const long long n = std::strtoll(text.c_str(), nullptr, 10);
  if (errno != 0 || n < std::numeric_limits<int32_t>::min() ||
      n > std::numeric_limits<int32_t>::max())
    return false;
  *value = static_cast<int32_t>(n);
  return true;
}

CommandParseResult Ok(CommandKind kind, int32_t number = 0, std::string text = std::string()) {
  CommandParseResult r;
  r.ok = true;
  r.command.kind = kind;
  r.command.number = number;
  r.command.text = std::move(text);
  return r;
}

CommandParseResult Error(std::string message) {
  CommandParseResult r;
  r.error = std::move(message);
  return r;
}

CommandParseResult NeedsNumber(const std::string& name, const char* what,
                               const std::string& found) {
  return Error(":" + name + " needs " + what +
               (found.empty() ? std::string() : ", found '" + found + "'"));
}

}  // namespace

CommandParseResult ParseConsoleCommand(const std::string& line) {
  const std::string body = Trim(line.substr(1));
  const size_t space = body.find_first_of(" \t");
  const std::string name = body.substr(0, space);
  const std::string argument =
      space == std::string::npos ? std::string() : Trim(body.substr(space));

  int32_t number = 0;
  if (name == "wait") {
    if (!ReadInt32(argument, &number) || number < 0 || number > kLongestWait)
      return NeedsNumber(name, "a number of milliseconds from 0 to 3600000", argument);
    return Ok(CommandKind::Wait, number);
  }
  if (name == "button") {
    if (!ReadInt32(argument, &number)) return NeedsNumber(name, "a button code", argument);
    return Ok(CommandKind::Button, number);
  }
  if (name == "liveness") {
    if (!ReadInt32(argument, &number)) return NeedsNumber(name, "a liveness result", argument);
    return Ok(CommandKind::Liveness, number);
  }
  if (name == "face" || name == "screenshot") {
    std::string path = argument;
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
      path = path.substr(1, path.size() - 2);
    if (path.empty()) return Error(":" + name + " needs a file path");
    return Ok(name == "face" ? CommandKind::Face : CommandKind::Screenshot, 0, path);
  }
  if (name == "log") {
    if (argument.empty()) return Ok(CommandKind::LogTail, kDefaultLogLines);
    if (argument == "new") return Ok(CommandKind::LogNew);
    if (!ReadInt32(argument, &number) || number <= 0)
      return NeedsNumber(name, "a count of lines greater than 0, or new", argument);
    return Ok(CommandKind::LogTail, number);
  }
  if (name == "doctor") {
    if (argument.empty()) return Ok(CommandKind::Doctor, 1);
    if (argument == "no-device") return Ok(CommandKind::Doctor, 0);
    return Error(":doctor takes no argument or no-device, found '" + argument + "'");
  }
  if (name == "help" || name == "quit") {
    if (!argument.empty())
      return Error(":" + name + " takes no argument, found '" + argument + "'");
    return Ok(name == "help" ? CommandKind::Help : CommandKind::Quit);
  }
  if (name.empty()) return Error("a console command needs a name after ':' (:help lists them)");
  return Error("unknown console command :" + name + " (:help lists them)");
}

const char* ConsoleHelpText() {
  return "Page statements, one a line, as a page's script writes them:\n"
         "  plugin.StartDevice(\"0\")     a method call; arguments are strings (\"...\" or '...',\n"
         "                              escapes \\\" \\' \\\\ \\n \\t \\uXXXX ...), numbers, "
         "true,\n"
         "                              false, null and undefined\n"
         "  plugin.PluginType           a property read\n"
         "  plugin.bar = 5              a property write\n"
         "  plugin()                    a call of the object itself\n"
         "Console commands:\n"
         "  :wait MS          handle window messages for MS milliseconds, printing events\n"
         "  :button CODE      the camera simulator presses a device button\n"
         "  :face PATH        the camera simulator presents a face image\n"
         "  :liveness RESULT  the camera simulator reports a liveness result\n"
         "  :screenshot PATH  the plug-in window as a PNG file\n"
         "  :log [N]          the newest N lines of the operation log (20 by default)\n"
         "  :log new          the operation log's lines written since the console started\n"
         "  :doctor           the installation's check-up (as --doctor); its device checks\n"
         "                    end with ReleaseDevice on this page's plug-in\n"
         "  :doctor no-device the check-up without the device checks\n"
         "  :help             this text\n"
         "  :quit             ends the session\n"
         "Lines starting with # and blank lines are skipped.";
}

}  // namespace console
