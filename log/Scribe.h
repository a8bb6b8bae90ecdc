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
//
// In detail:
// - The characters written as \uXXXX (four upper-case hex digits) are
//   U+0000-U+001F, U+007F and the line breaks U+0085, U+2028 and U+2029;
//   nothing else is escaped (a backslash stays a backslash). An unpaired
//   surrogate is written as U+FFFD. The file has no byte-order mark.
// - The file of a line is the one of the local date in the line's own time
//   stamp. A line that comes alone is written through the file opened for
//   it and closed after it; while lines come in quick succession the file
//   stays open between them (for a second at most), and it is opened again
//   when the date changes, when the file at its path is no longer the one
//   open, or after a failed write. So a folder or file deleted or moved
//   meanwhile is simply made again, and a line lands at the path.
// - A null or empty folder gives a writer that writes nothing; a relative
//   folder is taken from the current folder at construction.
// - One writer may be used from several threads at once.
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
  // Stops logging; later lines are dropped until the next start. Always true.
  bool StopWriteLog();
  // Writes one line; the text is the whole line, null-terminated. A null
  // text is ignored.
  void WriteLog(const wchar_t* line);

 private:
  struct State;
  State* state_;
};
