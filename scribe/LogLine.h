// One line of the log as the bytes that go into the file, and the name of
// the file that a line belongs in.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

namespace scribe {

// The bytes of one line: "YYYY-MM-DD HH:MM:SS.mmm [pid:tid] text" and
// CR LF, in UTF-8. The text is made first, without its stamp, so that the
// work is done before a writer takes the lock; the stamp is filled in under
// the lock, so that the lines of a file are in the order of their stamps.
class LogLine {
 public:
  // Characters that would break the line or hide in it (U+0000-U+001F,
  // U+007F, U+0085, U+2028, U+2029) are written as \uXXXX; an unpaired
  // surrogate becomes U+FFFD. Throws std::bad_alloc when memory runs out.
  LogLine(DWORD processId, DWORD threadId, const wchar_t* text);

  // Writes time's stamp in front of the line.
  void Stamp(const SYSTEMTIME& time);

  const char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_;
};

// "YYYYMMDD.log" for the date of time.
std::wstring DailyFileName(const SYSTEMTIME& time);

}  // namespace scribe
