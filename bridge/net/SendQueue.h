// What one connection has to send, and the rules of what may wait: answers
// and events in order, at most one frame waiting (the newest), every
// message's bytes kept until its write has completed, and the figures that
// tell the connection to stop reading requests (ConnectionLimits). The
// frame credit is read and changed from any thread; the rest belongs to the
// connection's network thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "bridge/net/Limits.h"

namespace bridge {
namespace net {

class SendQueue {
 public:
  explicit SendQueue(const ConnectionLimits& limits) : limits_(limits) {}
  SendQueue(const SendQueue&) = delete;
  SendQueue& operator=(const SendQueue&) = delete;

  // A request was taken: its answer will come through PushAnswer.
  void RequestTaken() { ++requestsOpen_; }
  // false when the connection let too many messages pile up: the message
  // is dropped and the connection should be closed.
  bool PushAnswer(std::string message) { return PushText(std::move(message), true); }
  bool PushEvent(std::string message) { return PushText(std::move(message), false); }
  // Replaces a frame that waits (never the one being written).
  void PushFrame(std::string message);

  // The message to write now, or nullptr when nothing waits or a write is
  // running. Its bytes stay here, unchanged, until WriteDone.
  const std::string* StartWrite(bool* binary);
  void WriteDone();
  bool Writing() const { return writing_.has_value(); }

  // Whether the connection may read its next request.
  bool AcceptsRequests() const {
    return requestsOpen_ < limits_.requestsInFlight && unsentBytes_ < limits_.unsentBytes;
  }
  // The connection is closed: what waits goes; the message being written
  // stays until its write completes.
  void Clear();

  std::size_t UnsentBytes() const { return unsentBytes_; }
  std::size_t QueuedMessages() const { return texts_.size() + (frame_ ? 1 : 0); }
  std::size_t RequestsOpen() const { return requestsOpen_; }

  // --- any thread ---
  // Frames the page may have unacknowledged (0: it acknowledges none, and
  // a frame is always welcome; the newest waits).
  void SetCredit(int credit);
  bool ReserveFrame();
  void CancelFrame() { ReturnCredit(); }
  // The page acknowledged a frame.
  void FrameDrawn() { ReturnCredit(); }

 private:
  struct Message {
    std::string bytes;
    bool answer = false;
    bool binary = false;
  };
  bool PushText(std::string message, bool answer);
  void ReturnCredit();

  const ConnectionLimits limits_;
  std::deque<Message> texts_;
  std::optional<std::string> frame_;
  std::optional<Message> writing_;
  std::size_t requestsOpen_ = 0;  // taken, answer not yet written
  std::size_t unsentBytes_ = 0;   // of the texts waiting or being written
  bool lastWasFrame_ = false;
  std::atomic<int> credit_{0};
  std::atomic<int> framesOut_{0};  // reserved or sent, not yet acknowledged
};

}  // namespace net
}  // namespace bridge
