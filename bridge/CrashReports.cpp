#include "bridge/CrashReports.h"

// After windows.h, whose types it uses.
#include <dbghelp.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace bridge {
namespace {

const wchar_t kPrefix[] = L"npvistrel-bridge-";

// The dumps of the folder, oldest first (the names sort by their time).
std::vector<std::wstring> Dumps(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\" + kPrefix + L"*.dmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::wstring CrashFolder(const std::wstring& logFolder) { return logFolder + L"\\crashes"; }

std::wstring MinidumpPath(const std::wstring& logFolder, DWORD pid) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t name[96];
  std::swprintf(name, sizeof name / sizeof name[0], L"%ls%04u%02u%02u-%02u%02u%02u-%lu.dmp", kPrefix, now.wYear,
                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, pid);
  return CrashFolder(logFolder) + L"\\" + name;
}

bool WriteMinidump(HANDLE process, DWORD pid, const std::wstring& path, uint64_t exception, DWORD threadId) {
  const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  MINIDUMP_EXCEPTION_INFORMATION information{threadId, reinterpret_cast<EXCEPTION_POINTERS*>(exception), TRUE};
  const BOOL written = MiniDumpWriteDump(process, pid, file, static_cast<MINIDUMP_TYPE>(MiniDumpWithThreadInfo),
                                         exception != 0 ? &information : nullptr, nullptr, nullptr);
  CloseHandle(file);
  if (!written) {
    DeleteFileW(path.c_str());
    return false;
  }
  std::vector<std::wstring> dumps = Dumps(folder);
  for (size_t i = 0; i + kKeptMinidumps < dumps.size(); ++i) DeleteFileW((folder + L"\\" + dumps[i]).c_str());
  return true;
}

}  // namespace bridge
