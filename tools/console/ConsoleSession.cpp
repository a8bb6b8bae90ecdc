#include "tools/console/ConsoleSession.h"

#include <windows.h>

#include "host/TextUtf8.h"
#include "tools/console/StatementParser.h"
#include "tools/console/ValueText.h"
#include "tools/console/WindowScreenshot.h"

namespace console {
namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

ConsoleSession::ConsoleSession(PluginSession& plugin, const OperationLogReader& log,
                               LineWriter writeLine)
    : plugin_(plugin), log_(log), writeLine_(std::move(writeLine)) {}

bool ConsoleSession::RunLine(const std::string& line, bool echo) {
  ++lineNumber_;
  const std::string text = Trim(line);
  if (text.empty() || text[0] == '#') return true;
  if (echo) writeLine_("> " + text);
  bool goOn = true;
  if (text[0] == ':') {
    goOn = RunCommand(text);
  } else {
    RunStatement(text);
  }
  // Events raised during the line, and those that waited for the messages.
  plugin_.PumpMessages();
  ReportEvents();
  return goOn;
}

void ConsoleSession::ReportEvents() {
  for (const std::string& event : plugin_.TakeNewEvents()) writeLine_("event: " + event);
}

void ConsoleSession::RunStatement(const std::string& text) {
  const ParseResult parsed = ParseStatement(text);
  if (!parsed.ok) {
    LineFailed(parsed.error, parsed.column);
    return;
  }
  const StatementOutcome outcome = plugin_.Run(parsed.statement);
  writeLine_(outcome.ok ? FormatValue(outcome.value) : "error: " + outcome.error);
}

bool ConsoleSession::RunCommand(const std::string& text) {
  const CommandParseResult parsed = ParseConsoleCommand(text);
  if (!parsed.ok) {
    LineFailed(parsed.error);
    return true;
  }
  const ConsoleCommand& command = parsed.command;
  std::string error;
  switch (command.kind) {
    case CommandKind::Wait:
      WaitForEvents(command.number);
      writeLine_("waited " + std::to_string(command.number) + " ms");
      break;
    case CommandKind::Button:
      if (simulator_.PressButton(command.number, &error))
        writeLine_("button " + std::to_string(command.number) + " pressed");
      else
        LineFailed(":button failed: " + error);
      break;
    case CommandKind::Face:
      if (simulator_.PresentFace(command.text, &error))
        writeLine_("face image presented: " + command.text);
      else
        LineFailed(":face failed: " + error);
      break;
    case CommandKind::Liveness:
      if (simulator_.SendLivingResult(command.number, &error))
        writeLine_("liveness result " + std::to_string(command.number) + " sent");
      else
        LineFailed(":liveness failed: " + error);
      break;
    case CommandKind::Screenshot: {
      int width = 0, height = 0;
      if (SaveWindowScreenshot(plugin_.PluginWindow(), host::Utf8ToWide(command.text), &width,
                               &height, &error))
        writeLine_("screenshot " + std::to_string(width) + "x" + std::to_string(height) +
                   " written to " + command.text);
      else
        LineFailed(":screenshot failed: " + error);
      break;
    }
    case CommandKind::LogTail:
      PrintLog(log_.NewestLines(static_cast<size_t>(command.number)),
               "the operation log has no lines yet");
      break;
    case CommandKind::LogNew:
      PrintLog(log_.LinesSinceMark(), "no operation log lines since the console started");
      break;
    case CommandKind::Doctor:
      if (doctor_)
        doctor_(command.number != 0);
      else
        LineFailed(":doctor is not available in this session");
      break;
    case CommandKind::Help: {
      std::string help = ConsoleHelpText();
      size_t start = 0;
      while (start <= help.size()) {
        size_t end = help.find('\n', start);
        if (end == std::string::npos) end = help.size();
        writeLine_(help.substr(start, end - start));
        start = end + 1;
      }
      break;
    }
    case CommandKind::Quit:
      return false;
  }
  return true;
}

void ConsoleSession::WaitForEvents(int milliseconds) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  while (true) {
    plugin_.PumpMessages();
    ReportEvents();
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) break;
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

void ConsoleSession::PrintLog(const std::vector<std::string>& lines, const char* noneText) {
  if (lines.empty()) {
    writeLine_(std::string(noneText) + " (" + host::WideToUtf8(log_.Folder()) + ")");
    return;
  }
  for (const std::string& line : lines) writeLine_("log: " + line);
}

void ConsoleSession::LineFailed(const std::string& message, size_t column) {
  ++failedLines_;
  std::string place = "line " + std::to_string(lineNumber_);
  if (column > 0) place += ", column " + std::to_string(column);
  writeLine_(place + ": " + message);
}

}  // namespace console
