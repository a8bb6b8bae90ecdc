#include "commands/CommandState.h"

#include "log/LogText.h"

namespace {

// The line's memory is kept for the next line up to this many units, so
// that a command that logs a large page text twice fills memory it has
// already touched (fresh memory costs several times the copy itself).
constexpr size_t kLineUnitsKept = 2u << 20;

}  // namespace

void CommandState::WriteLogLine(const std::wstring& methodName, const std::wstring& message) {
  if (!operationLog) return;
  MakeLogLine(methodName, message, &line_);
  operationLog->WriteLog(line_.c_str());
  if (line_.capacity() > kLineUnitsKept) std::wstring().swap(line_);
}
