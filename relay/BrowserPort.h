// The browser's side of the relay: the extension's messages on standard
// input, the relay's on standard output.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "relay/NativeMessageFraming.h"

namespace relay {

class BrowserInput {
 public:
  enum class Status { Message, End, Malformed };
  BrowserInput();
  // Waits for the next message of the extension. End: the browser closed
  // the port between two messages. Malformed: *error says why.
  Status Next(std::string* message, std::string* error);

 private:
  HANDLE input_;
  NativeMessageReader reader_;
  std::vector<char> buffer_;
  size_t have_ = 0;
  size_t at_ = 0;
};

// Each message goes whole and in order, whichever thread sends it. A short
// one is written at once when nothing waits (the pipe's buffer takes it);
// a longer one is left to a thread of its own, as the browser reads a
// host's output a few KiB at a time, and the bridge's pipe is read
// meanwhile rather than after. Waking that thread for every message would
// cost a small call more than it saves. The object lives as long as the
// process, which ends while it is in use.
class BrowserOutput {
 public:
  BrowserOutput();
  // Queues a message; waits while kMostWaitingBytes wait to be written.
  // False when the browser no longer reads, or the last message is queued.
  bool Send(const std::string& json);
  // Queues the last message (none when `json` is empty) and no other after
  // it, and returns once all have been written or writing failed. False,
  // with nothing queued, where another was the last already.
  bool SendLast(const std::string& json);

  static constexpr size_t kMostWaitingBytes = size_t{4} << 20;
  static constexpr size_t kWrittenAtOnce = size_t{16} << 10;

 private:
  void WriteAll();
  bool Write(const std::string& message);

  HANDLE output_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;
  size_t waitingBytes_ = 0;
  bool writing_ = false;  // a message is being written, by either thread
  bool ended_ = false;    // the last message is queued
  bool failed_ = false;   // a write failed: the browser no longer reads
  bool finished_ = false; // the writing is over: all written, or failed
};

}  // namespace relay
