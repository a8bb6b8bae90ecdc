// The relay's end of the bridge's named pipe. Reads and writes may each run
// on a thread of their own at the same time: the pipe is opened for
// overlapped I/O, since Windows lets only one synchronous call at a time
// into a handle (a read waiting for the bridge would hold up every write).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace relay {

class BridgePipe {
 public:
  enum class Opened { Yes, NotRunning, Busy, OtherUser, Failed };
  // How long a connection waits while every instance of the pipe is taken.
  static constexpr DWORD kBusyWaitMs = 2000;
  // How long a connection waits for a pipe that is not there yet: the
  // bridge's part that serves it starts again within a second of a crash.
  static constexpr DWORD kStartingWaitMs = 3000;

  BridgePipe();
  ~BridgePipe();
  BridgePipe(const BridgePipe&) = delete;
  BridgePipe& operator=(const BridgePipe&) = delete;

  // Connects to the pipe `name`; *error is the system's error for Failed.
  Opened Open(const std::wstring& name, DWORD* error);
  // Writes all of `bytes`; false when the pipe has ended.
  bool Write(std::string_view bytes);
  // Waits for bytes from the bridge and reads up to `size` of them into
  // `buffer`; false when the pipe has ended.
  bool Read(char* buffer, DWORD size, DWORD* got);

 private:
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  HANDLE readDone_ = nullptr;
  HANDLE writeDone_ = nullptr;
};

}  // namespace relay
