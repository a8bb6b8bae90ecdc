#include "util/ProcessEnvironment.h"

#include <windows.h>

std::string ReadEnvironmentAnsi(const char* name) {
  DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  // Another thread may change the value between the two calls: then ask
  // again with the new size.
  for (int attempt = 0; attempt < 3 && size > 0; ++attempt) {
    std::string value(size, '\0');
    const DWORD length = GetEnvironmentVariableA(name, &value[0], size);
    if (length < size) {
      value.resize(length);
      return value;
    }
    size = length;
  }
  return std::string();
}

std::string SystemTemporaryFolderAnsi() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(MAX_PATH + 1, path);
  if (length == 0 || length > MAX_PATH) return std::string();
  std::string folder(path, length);
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}
