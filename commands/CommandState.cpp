#include "commands/CommandState.h"

#include "log/LogText.h"

void CommandState::WriteLogLine(std::wstring methodName, std::wstring message) {
  if (!operationLog) return;
  const std::wstring line = MakeLogLine(methodName, message);
  operationLog->WriteLog(line.c_str());
}
