// CScribe, the operation-log writer of Scribe.dll, as its users import it.
//
// A writer keeps the log of one folder: one UTF-8 file a day, named by the
// local date (YYYYMMDD.log), each line stamped with the local time to the
// millisecond and the ids of the writing process and thread:
//   2026-12-22 18:23:22.123 [1234:5678] text
// A line is appended whole, with one write, so that several writers and
// processes can share a folder. Control characters in a text are written as
// \uXXXX, so one call is always one line. Lines given while the writer is
// stopped (also before the first StartWriteLog) are dropped. A log that
// cannot be written never reports an error to the caller and never throws.
#pragma once

#if defined(SCRIBE_BUILDING_DLL)
#define SCRIBE_API __declspec(dllexport)
#else
#define SCRIBE_API __declspec(dllimport)
#endif

class SCRIBE_API CScribe {
 public:
  // folder: the log folder in the active ANSI code page; it and its missing
  // parents are created when the log starts.
  explicit CScribe(const char* folder);
  ~CScribe();
  CScribe(const CScribe&) = delete;
  CScribe& operator=(const CScribe&) = delete;

  // Starts logging; false when the folder cannot be made (lines are still
  // tried, in case it appears).
  bool StartWriteLog();
  // Stops logging; later lines are dropped until the next start.
  bool StopWriteLog();
  // Writes one line; the text is the whole line, null-terminated.
  void WriteLog(const wchar_t* line);

 private:
  struct State;
  State* state_;
};
