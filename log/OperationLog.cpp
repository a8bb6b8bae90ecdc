#include "log/OperationLog.h"

#include <windows.h>

#include <new>

#include "util/CStringAndFilePro.h"

namespace {

// The value of an environment variable of the process (not the C runtime's
// copy); empty when it is not set.
std::string ReadEnvironmentA(const char* name) {
  const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
  if (needed == 0) return std::string();
  std::string value(needed, '\0');
  const DWORD length = GetEnvironmentVariableA(name, &value[0], needed);
  if (length == 0 || length >= needed) return std::string();
  value.resize(length);
  return value;
}

std::string TemporaryFolder() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(MAX_PATH + 1, path);
  if (length == 0 || length > MAX_PATH) return std::string();
  std::string folder(path, length);
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

}  // namespace

std::string OperationLogFolder() {
  std::string profile = ReadEnvironmentA("USERPROFILE");
  if (profile.empty()) profile = TemporaryFolder();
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
