// The journal of the Qel_ calls the simulator received, one line per call,
// in the format documented in SimulatorControl.h.
#pragma once

#include <windows.h>

#include <cstddef>
#include <deque>
#include <string>

// The argument list of one call, written as the call arrives: an output int
// shows the value found on entry, before the operation writes it.
class JournalArguments {
 public:
  JournalArguments& Int(int value);
  JournalArguments& Window(HWND window);         // 0x0001002A
  JournalArguments& Text(const wchar_t* text);   // quoted as given, or null
  JournalArguments& OutInt(const int* value);    // &-1, or null
  JournalArguments& Buffer(const void* buffer);  // buffer, or null

  const std::wstring& Written() const { return text_; }

 private:
  void Separate();

  std::wstring text_;
};

// The most recent calls only: a long session on the virtual camera would
// otherwise keep a copy of every argument it was ever given. The newest call
// is always kept, however long.
class Journal {
 public:
  static constexpr std::size_t kMaxCharacters = 1 << 20;

  void Append(const char* operation, const JournalArguments& arguments);
  // As QelSim_ReadJournal: copies when the journal and its terminator fit
  // into capacity, and returns the length the journal needs.
  int Read(wchar_t* text, int capacity) const;
  void Clear() {
    calls_.clear();
    characters_ = 0;
  }

 private:
  std::deque<std::wstring> calls_;  // oldest first
  std::size_t characters_ = 0;      // of all calls, without separators
};
