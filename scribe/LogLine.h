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
// work is done before a writer takes the lock that the writers of a folder
// share; the stamp is filled in under it, so that the lines of a file are in
// the order of their stamps. One buffer serves line after line: its memory
// is kept for the next line, up to kBytesKept, since a large line in fresh
// memory costs several times the encoding itself.
class LogLine {
 public:
  // Makes the line of text. Characters that would break the line or hide in
  // it (U+0000-U+001F, U+007F, U+0085, U+2028, U+2029) are written as
  // \uXXXX; an unpaired surrogate becomes U+FFFD. Throws std::bad_alloc when
  // memory runs out.
  void Format(DWORD processId, DWORD threadId, const wchar_t* text);

  // Writes time's stamp in front of the line.
  void Stamp(const SYSTEMTIME& time);

  // Lets go of the memory of a large line.
  void Trim();

  const char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }

  static constexpr size_t kBytesKept = 4u << 20;

 private:
  // Room for `more` bytes after the first `used`, keeping those.
  char* Room(size_t used, size_t more);

  std::unique_ptr<char[]> bytes_;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

// "YYYYMMDD.log" for the date of time.
std::wstring DailyFileName(const SYSTEMTIME& time);

}  // namespace scribe
