// The browser's side of the relay: the extension's messages on standard
// input, the relay's on standard output.
#pragma once

#include <windows.h>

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

// Each message goes whole, whichever thread sends it.
class BrowserOutput {
 public:
  BrowserOutput();
  // False when the browser no longer reads, or the last message has gone.
  bool Send(const std::string& json);
  // Sends the last message (none when `json` is empty) and no other after
  // it. False, with nothing sent, where another was the last already.
  bool SendLast(const std::string& json);

 private:
  bool Write(const std::string& json);

  HANDLE output_;
  std::mutex lock_;
  bool ended_ = false;
};

}  // namespace relay
