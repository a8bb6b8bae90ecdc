// Minidumps of the bridge's part that holds the plug-in, for a field
// engineer to send: <log folder>\crashes\npvistrel-bridge-YYYYMMDD-HHMMSS-<pid>.dmp,
// of which only the newest few are kept.
#pragma once

#include <windows.h>

#include <string>

namespace bridge {

constexpr int kKeptMinidumps = 5;

std::wstring CrashFolder(const std::wstring& logFolder);

// A dump of this process (every thread; with the exception's context when
// `exception` is given, which must then be of `threadId`), written through
// dbghelp's MiniDumpWriteDump; the oldest dumps beyond kKeptMinidumps go.
// The file's path, or "" when none could be written.
std::wstring WriteMinidump(const std::wstring& logFolder, EXCEPTION_POINTERS* exception, DWORD threadId);

// The newest dump whose name ends in -<pid>.dmp, or "".
std::wstring MinidumpOfProcess(const std::wstring& logFolder, DWORD pid);

}  // namespace bridge
