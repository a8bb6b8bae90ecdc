/*
 * Finds the folder of the operation log and either starts a long-lived writer there or writes one
 * notice through a writer of its own. Both paths look the folder up afresh, and an allocation that
 * gives null skips the logging.
 */
#include "log/OperationLog.h"

#include <new>

#include "log/LogText.h"
#include "util/CStringAndFilePro.h"
#include "util/ProcessEnvironment.h"

std::string OperationLogFolder() {
  std::string profile = ReadEnvironmentAnsi("USERPROFILE");
  if (profile.empty()) profile = SystemTemporaryFolderAnsi();
  const std::string folder = profile + "\\npVistrelLog";
  // The check makes sure the profile folder exists; the writer makes its own.
  if (!CStringAndFilePro::CheckPath(folder.c_str())) return profile;
  return folder;
}

void StartOperationLog(std::unique_ptr<CScribe>& writer) {
  const std::string folder = OperationLogFolder();
  if (!writer) writer.reset(new (std::nothrow) CScribe(folder.c_str()));
  if (writer) writer->StartWriteLog();
}

// The local writer is started first, since a stopped one drops its lines.
void WriteOperationLogNotice(const std::wstring& methodName, const std::wstring& message) {
  const std::string folder = OperationLogFolder();
  std::unique_ptr<CScribe> writer(new (std::nothrow) CScribe(folder.c_str()));
  if (!writer) return;
  writer->StartWriteLog();
  writer->WriteLog(MakeLogLine(methodName, message).c_str());
  writer->StopWriteLog();
}
