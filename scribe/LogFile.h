// The day's log file of a folder, kept open while lines come fast.
#pragma once

#include <windows.h>

#include <string>

namespace scribe {

// Appends lines to folder\YYYYMMDD.log, the file of each line's date,
// opened for appending only and shared for reading, writing and deleting.
//
// Opening and closing the file costs many times the write itself, so while
// lines come in quick succession (each within kQuickSuccessionMilliseconds
// of the one before) the file stays open from one line to the next. It is
// opened again when the date changes, when the file at its path is no
// longer the one open (deleted, moved away or replaced: lines go to the
// path, never after the file), after a failed write, and at least every
// kLongestOpenMilliseconds. A line that comes after a pause is written
// through a file opened for it and closed after it, so that a writer whose
// lines come one at a time, as a page's commands do, holds no file between
// them and the folder can be deleted meanwhile. That matters under Wine
// (8.0), which keeps a file that is deleted while open until its last
// handle closes and does not report it as deleted: lines written through
// such a handle would be lost with it, and a folder holding it cannot be
// removed. On Windows the check of the path catches a deletion at once.
//
// Not for several threads at once.
class DailyLogFile {
 public:
  explicit DailyLogFile(std::wstring folder);
  ~DailyLogFile();
  DailyLogFile(const DailyLogFile&) = delete;
  DailyLogFile& operator=(const DailyLogFile&) = delete;

  const std::wstring& folder() const { return folder_; }

  // Appends the bytes with one write to the file of date's day; tick is the
  // line's GetTickCount64. The folder is made again once when it has gone.
  // A write through a file kept open from an earlier line that wrote
  // nothing is tried once more through the file opened again. false when
  // the line could not be written. Throws std::bad_alloc when memory runs
  // out.
  bool Append(const SYSTEMTIME& date, ULONGLONG tick, const char* bytes, size_t size);

  // Closes the file, if it is open.
  void Close();

  static constexpr ULONGLONG kQuickSuccessionMilliseconds = 100;
  static constexpr ULONGLONG kLongestOpenMilliseconds = 1000;

 private:
  bool IsAtItsPath() const;
  bool Open(const SYSTEMTIME& date, ULONGLONG tick);
  bool WriteWhole(const char* bytes, DWORD size, DWORD* written) const;

  const std::wstring folder_;
  HANDLE file_;
  std::wstring path_;        // of the open file
  WORD year_, month_, day_;  // of the open file
  ULONGLONG openedAt_;
  bool hadLine_;
  ULONGLONG lastLineAt_;
};

}  // namespace scribe
