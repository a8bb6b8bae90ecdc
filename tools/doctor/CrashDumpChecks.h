// The bridge's crash dumps: the minidumps it writes into the crashes folder
// of its log folder (%USERPROFILE%\npVistrelLog\crashes\), named
// npvistrel-bridge-YYYYMMDD-HHMMSS-<pid>.dmp, of the last seven days, to be
// attached to a ticket.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/doctor/Finding.h"

namespace doctor {

struct CrashDump {
  std::wstring name;
  int64_t size = 0;
  FILETIME written = {};
};

// <logFolder>\crashes.
std::wstring CrashDumpFolder(const std::wstring& logFolder);

// Whether a file name is one the bridge gives its dumps.
bool IsCrashDumpName(const std::wstring& name);

// The dumps written in the days before now (or after it), newest first.
std::vector<CrashDump> RecentCrashDumps(const std::wstring& folder, const FILETIME& now,
                                        int days);

// One finding, "bridge, crash dumps": ok without any of the last 7 days, a
// warning listing each (name, size, time) with them.
void CheckCrashDumps(const std::wstring& logFolder, const FILETIME& now,
                     std::vector<Finding>& findings);

}  // namespace doctor
