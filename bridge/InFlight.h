// The requests handed to the window thread and not yet done, each with the
// way back to its page, so that when the part holding the plug-in ends (a
// crash, a hang) every one of them still gets an answer: an error that
// says why, instead of a socket that just closes. Any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/net/Backend.h"
#include "bridge/net/Outbox.h"

namespace bridge {

class InFlight {
 public:
  // A socket's request (`hasId` false for a hello, answered with id null).
  uint64_t Add(std::shared_ptr<net::Outbox> outbox, bool hasId, uint32_t id);
  // A synchronous HTTP request.
  uint64_t Add(net::Answered answered);
  // Each Add gives a key, or 0 when the request was answered at once (the
  // part is ending): it must not run then.
  // Done: answered the usual way.
  void Remove(uint64_t key);
  // Answers one request with the error `code` and `message` (once).
  void Fail(uint64_t key, const std::string& code, const std::string& message);
  // Answers every request left with that error, and every one added from
  // now on (the process is ending: nothing will run them).
  void FailAll(const std::string& code, const std::string& message);

 private:
  struct Waiting {
    std::shared_ptr<net::Outbox> outbox;
    bool hasId = false;
    uint32_t id = 0;
    net::Answered answered;
  };
  static void Answer(const Waiting& waiting, const std::string& code, const std::string& message);
  uint64_t Keep(Waiting waiting);

  std::mutex mutex_;
  bool failed_ = false;
  std::string failedCode_, failedMessage_;
  uint64_t next_ = 1;
  std::map<uint64_t, Waiting> waiting_;
};

}  // namespace bridge
