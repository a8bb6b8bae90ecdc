#include "tools/doctor/CrashDumpChecks.h"

#include <algorithm>
#include <cstdio>

#include "tools/doctor/FileFacts.h"

namespace doctor {
namespace {

const int kDays = 7;
const wchar_t kPrefix[] = L"npvistrel-bridge-";
const wchar_t kSuffix[] = L".dmp";

uint64_t Ticks(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

bool Digits(const std::wstring& text, size_t from, size_t count) {
  if (text.size() < from + count) return false;
  for (size_t i = from; i < from + count; ++i)
    if (text[i] < L'0' || text[i] > L'9') return false;
  return true;
}

std::string LocalText(const FILETIME& time) {
  FILETIME local;
  SYSTEMTIME parts;
  if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &parts))
    return "an unknown time";
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", parts.wYear, parts.wMonth,
                parts.wDay, parts.wHour, parts.wMinute, parts.wSecond);
  return text;
}

}  // namespace

std::wstring CrashDumpFolder(const std::wstring& logFolder) { return logFolder + L"\\crashes"; }

bool IsCrashDumpName(const std::wstring& name) {
  // npvistrel-bridge-YYYYMMDD-HHMMSS-<pid>.dmp
  const size_t prefix = sizeof kPrefix / sizeof kPrefix[0] - 1;
  const size_t suffix = sizeof kSuffix / sizeof kSuffix[0] - 1;
  // At least one digit of the pid.
  if (name.size() < prefix + 17 + suffix) return false;
  if (_wcsnicmp(name.c_str(), kPrefix, prefix) != 0 ||
      _wcsicmp(name.c_str() + name.size() - suffix, kSuffix) != 0)
    return false;
  return Digits(name, prefix, 8) && name[prefix + 8] == L'-' && Digits(name, prefix + 9, 6) &&
         name[prefix + 15] == L'-' &&
         Digits(name, prefix + 16, name.size() - suffix - prefix - 16);
}

std::vector<CrashDump> RecentCrashDumps(const std::wstring& folder, const FILETIME& now,
                                        int days) {
  std::vector<CrashDump> dumps;
  const uint64_t oldest = Ticks(now) - static_cast<uint64_t>(days) * 24 * 3600 * 10000000ull;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((folder + L"\\*.dmp").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return dumps;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        !IsCrashDumpName(data.cFileName) || Ticks(data.ftLastWriteTime) < oldest)
      continue;
    CrashDump dump;
    dump.name = data.cFileName;
    dump.size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                                     data.nFileSizeLow);
    dump.written = data.ftLastWriteTime;
    dumps.push_back(dump);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(dumps.begin(), dumps.end(), [](const CrashDump& a, const CrashDump& b) {
    return Ticks(a.written) > Ticks(b.written);
  });
  return dumps;
}

void CheckCrashDumps(const std::wstring& logFolder, const FILETIME& now,
                     std::vector<Finding>& all) {
  FindingList findings(all, "bridge");
  const std::wstring folder = CrashDumpFolder(logFolder);
  const std::vector<CrashDump> dumps = RecentCrashDumps(folder, now, kDays);
  const std::string where = " of the last " + std::to_string(kDays) + " days in " + Utf8(folder);
  if (dumps.empty()) {
    findings.Ok("crash dumps", "none" + where);
    return;
  }
  std::string list;
  for (const CrashDump& dump : dumps)
    list += (list.empty() ? "" : "; ") + Utf8(dump.name) + " (" + std::to_string(dump.size) +
            " bytes, " + LocalText(dump.written) + ")";
  findings.Warning("crash dumps", std::to_string(dumps.size()) + where + ": " + list,
                   "the bridge's process that holds the plug-in crashed or hung: attach these "
                   "files to a ticket with this report and the bridge's log");
}

}  // namespace doctor
