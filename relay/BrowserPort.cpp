/*
 * Carries framed messages over the process's standard input and output. BrowserInput::Next feeds
 * what it reads to a NativeMessageReader until that has a whole message. In BrowserOutput, the
 * senders and the thread running WriteAll share a queue under lock_; writing_ lets one of them
 * write at a time while the lock is released, and they wake each other through changed_.
 */
#include "relay/BrowserPort.h"

#include <thread>
#include <utility>

namespace relay {

BrowserInput::BrowserInput() : input_(GetStdHandle(STD_INPUT_HANDLE)), buffer_(64 << 10) {}

BrowserInput::Status BrowserInput::Next(std::string* message, std::string* error) {
  for (;;) {
    // Bytes left from the last read come first: one read may bring several messages, or only a
    // piece of one.
    if (at_ < have_) {
      size_t used = 0;
      const NativeMessageReader::Status status = reader_.Add(buffer_.data() + at_, have_ - at_, &used);
      at_ += used;
      if (status == NativeMessageReader::Status::Message) {
        *message = std::move(reader_.Message());
        return Status::Message;
      }
      if (status == NativeMessageReader::Status::Malformed) {
        *error = reader_.Error();
        return Status::Malformed;
      }
      continue;
    }
    DWORD got = 0;
    // A closed port reads as a broken pipe (or, from a file, as 0 bytes).
    if (!ReadFile(input_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &got, nullptr) || got == 0) {
      *error = reader_.EndError();
      return error->empty() ? Status::End : Status::Malformed;
    }
    have_ = got;
    at_ = 0;
  }
}

BrowserOutput::BrowserOutput() : output_(GetStdHandle(STD_OUTPUT_HANDLE)) {
  std::thread([this] { WriteAll(); }).detach();
}

bool BrowserOutput::Send(const std::string& json) {
  std::string message = FormatNativeMessage(json);
  std::unique_lock<std::mutex> hold(lock_);
  // The limit is tested before the message is added, so the queue can pass it by one message for
  // each sender let through.
  changed_.wait(hold, [this] { return waitingBytes_ < kMostWaitingBytes || failed_ || ended_; });
  if (failed_ || ended_) return false;
  // Writing here keeps the order only because nothing is queued or being written; writing_ then
  // makes later senders queue.
  if (!writing_ && waiting_.empty() && message.size() <= kWrittenAtOnce) {
    writing_ = true;
    hold.unlock();
    const bool wrote = Write(message);
    hold.lock();
    writing_ = false;
    if (!wrote) failed_ = true;
    // The writing thread waits only for work, an end or a failure.
    if (failed_ || ended_ || !waiting_.empty()) changed_.notify_all();
    return wrote;
  }
  waitingBytes_ += message.size();
  waiting_.push_back(std::move(message));
  changed_.notify_all();
  return true;
}

bool BrowserOutput::SendLast(const std::string& json) {
  std::unique_lock<std::mutex> hold(lock_);
  if (ended_) return false;
  ended_ = true;
  // ended_ is already set, so senders still waiting for room give up, and this message goes in
  // whatever the limit.
  if (!json.empty() && !failed_) {
    std::string message = FormatNativeMessage(json);
    waitingBytes_ += message.size();
    waiting_.push_back(std::move(message));
  }
  changed_.notify_all();
  changed_.wait(hold, [this] { return finished_; });
  return true;
}

void BrowserOutput::WriteAll() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    // Waits for a sender's own write too, even after the end, so finished_ is not set while bytes
    // are still going out.
    changed_.wait(hold, [this] { return !writing_ && (!waiting_.empty() || ended_ || failed_); });
    if (failed_ || waiting_.empty()) break;  // ended, and all written
    const std::string message = std::move(waiting_.front());
    waiting_.pop_front();
    writing_ = true;
    hold.unlock();
    const bool wrote = Write(message);
    hold.lock();
    writing_ = false;
    // Taken off only now, so that a message being written still counts towards the limit.
    waitingBytes_ -= message.size();
    changed_.notify_all();
    if (!wrote) {
      failed_ = true;
      waiting_.clear();
      waitingBytes_ = 0;
      break;
    }
  }
  finished_ = true;
  changed_.notify_all();
}

bool BrowserOutput::Write(const std::string& message) {
  for (size_t at = 0; at < message.size();) {
    DWORD wrote = 0;
    if (!WriteFile(output_, message.data() + at, static_cast<DWORD>(message.size() - at), &wrote, nullptr) ||
        wrote == 0) {
      return false;
    }
    at += wrote;
  }
  return true;
}

}  // namespace relay
