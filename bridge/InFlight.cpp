#include "bridge/InFlight.h"

#include <utility>
#include <vector>

#include "bridge/Protocol.h"

namespace bridge {

uint64_t InFlight::Add(std::shared_ptr<net::Outbox> outbox, bool hasId, uint32_t id) {
  return Keep(Waiting{std::move(outbox), hasId, id, nullptr});
}

uint64_t InFlight::Add(net::Answered answered) { return Keep(Waiting{nullptr, false, 0, std::move(answered)}); }

uint64_t InFlight::Keep(Waiting waiting) {
  std::string code, message;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_) {
      waiting_[next_] = std::move(waiting);
      return next_++;
    }
    code = failedCode_;
    message = failedMessage_;
  }
  Answer(waiting, code, message);
  return 0;
}

void InFlight::Remove(uint64_t key) {
  std::lock_guard<std::mutex> lock(mutex_);
  waiting_.erase(key);
}

void InFlight::Fail(uint64_t key, const std::string& code, const std::string& message) {
  Waiting waiting;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = waiting_.find(key);
    if (found == waiting_.end()) return;
    waiting = std::move(found->second);
    waiting_.erase(found);
  }
  Answer(waiting, code, message);
}

void InFlight::FailAll(const std::string& code, const std::string& message) {
  std::map<uint64_t, Waiting> all;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
    failedCode_ = code;
    failedMessage_ = message;
    all.swap(waiting_);
  }
  for (const auto& entry : all) Answer(entry.second, code, message);
}

void InFlight::Answer(const Waiting& waiting, const std::string& code, const std::string& message) {
  ProtocolError error;
  error.code = code;
  error.message = message;
  error.hasId = waiting.hasId;
  error.id = waiting.id;
  if (waiting.outbox) {
    waiting.outbox->SendAnswer(FormatError(error));
  } else if (waiting.answered) {
    waiting.answered(FormatSyncAnswer({}, FormatError(error)));
  }
}

}  // namespace bridge
