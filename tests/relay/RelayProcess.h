// npvistrel-relay.exe started as a browser starts its native messaging
// host: its standard input and output are pipes of the test's, and what it
// writes is read as it comes, so that it never waits for the test (unless
// the test pauses the reading, as a browser that stalls).
#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace relay {

class RelayProcess {
 public:
  enum class Got { Message, Ended, TimedOut };
  RelayProcess();
  ~RelayProcess();
  RelayProcess(const RelayProcess&) = delete;
  RelayProcess& operator=(const RelayProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  // Writes bytes to its standard input as they are.
  bool Write(std::string_view bytes);
  // Writes one native message holding `json`.
  bool Send(const std::string& json);
  // Closes its standard input: the browser closing the port.
  void CloseInput();
  // The next message it wrote (its JSON text). Ended: its output ended, at
  // a message's end; a cut message fails the test.
  Got Next(std::string* json);
  // Waits for it to end; false if it has not.
  bool Exited(DWORD* exitCode);
  // A browser that stops reading the relay's output for a while, then reads on.
  void PauseReading(bool paused);
  // The memory the relay's process holds as its own: its commit charge
  // (Wine fills no PrivateUsage).
  size_t PrivateBytes() const;

 private:
  void ReadOutput();

  HANDLE process_ = nullptr;
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  std::thread reader_;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<std::string> messages_;
  bool paused_ = false;
  bool outputEnded_ = false;
};

}  // namespace relay
