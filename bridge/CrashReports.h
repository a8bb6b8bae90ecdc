// Minidumps of the bridge's part that holds the plug-in, for a field
// engineer to send: <log folder>\crashes\npvistrel-bridge-YYYYMMDD-HHMMSS-<pid>.dmp,
// of which only the newest few are kept.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace bridge {

constexpr int kKeptMinidumps = 5;

std::wstring CrashFolder(const std::wstring& logFolder);

// Where the dump of process `pid` goes, written now.
std::wstring MinidumpPath(const std::wstring& logFolder, DWORD pid);

// A dump of `process` (every thread; with the exception's context when
// `exception`, an address in that process, is given, of `threadId`) at
// `path`, through dbghelp's MiniDumpWriteDump; the oldest dumps beyond
// kKeptMinidumps go. false when none could be written.
bool WriteMinidump(HANDLE process, DWORD pid, const std::wstring& path, uint64_t exception, DWORD threadId);

}  // namespace bridge
