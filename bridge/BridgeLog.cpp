#include "bridge/BridgeLog.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>

#include "host/ProgramPlace.h"
#include "host/TextUtf8.h"

namespace bridge {
namespace {

}  // namespace

std::wstring BridgeLog::DefaultFolder() {
  std::wstring profile = host::EnvironmentValue(L"USERPROFILE");
  if (profile.empty()) profile = host::EnvironmentValue(L"TEMP");
  const std::wstring folder = profile + L"\\npVistrelLog";
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  return folder;
}

BridgeLog::BridgeLog(std::wstring folder) : folder_(std::move(folder)) {}

void BridgeLog::Write(const std::string& utf8) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu:%lu] ", now.wYear,
                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                GetCurrentProcessId(), GetCurrentThreadId());
  std::string line = stamp;
  // One message is one line, whatever it holds.
  for (char c : utf8) line += (c == '\r' || c == '\n') ? ' ' : c;
  line += "\r\n";
  wchar_t name[32];
  std::swprintf(name, 32, L"\\bridge-%04u%02u%02u.log", now.wYear, now.wMonth, now.wDay);
  std::lock_guard<std::mutex> lock(mutex_);
  const HANDLE file = CreateFileW((folder_ + name).c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace bridge
