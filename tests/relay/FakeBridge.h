// The bridge's end of its pipe, played by a test: the pipe made as the
// bridge makes it (the user's name, the first instance), one connection
// served at a time, every wait bounded.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "bridge/pipe/PipeFrames.h"

namespace relay {

class FakeBridge {
 public:
  enum class Read { Frame, Ended, TimedOut, Malformed };
  explicit FakeBridge(DWORD instances = 1);
  ~FakeBridge();
  FakeBridge(const FakeBridge&) = delete;
  FakeBridge& operator=(const FakeBridge&) = delete;

  bool Listening() const { return pipe_ != INVALID_HANDLE_VALUE; }
  // Waits for a client to connect.
  bool Accept();
  // Whether a client has come, and gone already, without waiting for one.
  bool ClientCame();
  bool Send(std::string_view bytes);
  Read Next(bridge::pipe::FrameKind* kind, std::string* payload);
  // Closes the pipe under the client, as a bridge that ends does.
  void HangUp();

 private:
  enum class Done { Yes, Failed, TimedOut };
  Done Finish(OVERLAPPED* overlapped, DWORD* bytes);

  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  HANDLE event_ = nullptr;
  bridge::pipe::FrameReader reader_;
  std::vector<char> buffer_;
  size_t have_ = 0;
  size_t at_ = 0;
};

}  // namespace relay
