#include "bridge/net/SendQueue.h"

namespace bridge {
namespace net {

bool SendQueue::PushText(std::string message, bool answer) {
  if (texts_.size() >= limits_.queuedMessages) return false;
  unsentBytes_ += message.size();
  Message entry;
  entry.bytes = std::move(message);
  entry.answer = answer;
  texts_.push_back(std::move(entry));
  return true;
}

void SendQueue::PushFrame(std::string message) {
  // The frame it replaces never reaches the page: its credit comes back.
  if (frame_) ReturnCredit();
  frame_ = std::move(message);
}

const std::string* SendQueue::StartWrite(bool* binary) {
  if (writing_) return nullptr;
  // Both waiting: they take turns, so that neither a stream of answers nor
  // the video holds up the other.
  const bool frameTurn = frame_ && (texts_.empty() || !lastWasFrame_);
  if (frameTurn) {
    Message entry;
    entry.bytes = std::move(*frame_);
    entry.binary = true;
    frame_.reset();
    writing_ = std::move(entry);
  } else if (!texts_.empty()) {
    writing_ = std::move(texts_.front());
    texts_.pop_front();
  } else {
    return nullptr;
  }
  lastWasFrame_ = frameTurn;
  *binary = writing_->binary;
  return &writing_->bytes;
}

void SendQueue::WriteDone() {
  if (!writing_) return;
  if (!writing_->binary) unsentBytes_ -= writing_->bytes.size();
  if (writing_->answer && requestsOpen_ > 0) --requestsOpen_;
  writing_.reset();
}

void SendQueue::Clear() {
  for (const Message& m : texts_) unsentBytes_ -= m.bytes.size();
  texts_.clear();
  frame_.reset();
}

void SendQueue::SetCredit(int credit) {
  credit_ = credit < 0 ? 0 : credit;
  framesOut_ = 0;
}

bool SendQueue::ReserveFrame() {
  const int credit = credit_.load();
  if (credit == 0) return true;
  int out = framesOut_.load();
  while (out < credit) {
    if (framesOut_.compare_exchange_weak(out, out + 1)) return true;
  }
  return false;
}

void SendQueue::ReturnCredit() {
  if (credit_.load() == 0) return;
  int out = framesOut_.load();
  while (out > 0 && !framesOut_.compare_exchange_weak(out, out - 1)) {
  }
}

}  // namespace net
}  // namespace bridge
