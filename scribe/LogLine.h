// One line of the log as the bytes that go into the file, and the name of
// the file that a line belongs in.
#pragma once

#include <windows.h>

#include <string>

namespace scribe {

// "YYYY-MM-DD HH:MM:SS.mmm [pid:tid] text" and CR LF, in UTF-8. Characters
// that would break the line or hide in it (U+0000-U+001F, U+007F, U+0085,
// U+2028, U+2029) are written as \uXXXX; an unpaired surrogate becomes
// U+FFFD. Throws std::bad_alloc when memory runs out.
std::string FormatLogLine(const SYSTEMTIME& time, DWORD processId, DWORD threadId,
                          const wchar_t* text);

// "YYYYMMDD.log" for the date of time.
std::wstring DailyFileName(const SYSTEMTIME& time);

}  // namespace scribe
