// The bridge's end of its pipe, played by a test for the doctor's relay
// check: it takes one relay, reads the open and the first text it sends,
// answers with the bytes it was given (or not at all), and keeps the pipe
// open until the relay lets go. Nothing in it waits longer than the relay
// lives.
#pragma once

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

namespace doctor_testing {

class FakePipeBridge {
 public:
  // answer: written once the relay's open and text frames are in; "" for
  // a bridge that never answers.
  FakePipeBridge(const std::wstring& name, std::string answer);
  ~FakePipeBridge();
  FakePipeBridge(const FakePipeBridge&) = delete;
  FakePipeBridge& operator=(const FakePipeBridge&) = delete;

  bool Listening() const { return pipe_ != INVALID_HANDLE_VALUE; }
  // The payloads of the frames the relay sent, each after its kind's
  // number ("1{...}"), once the relay has gone.
  std::vector<std::string> Received();

 private:
  void Serve();

  std::wstring name_;
  std::string answer_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  std::vector<std::string> received_;
  std::thread server_;
};

}  // namespace doctor_testing
