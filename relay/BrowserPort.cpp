#include "relay/BrowserPort.h"

#include <utility>

namespace relay {

BrowserInput::BrowserInput() : input_(GetStdHandle(STD_INPUT_HANDLE)), buffer_(64 << 10) {}

BrowserInput::Status BrowserInput::Next(std::string* message, std::string* error) {
  for (;;) {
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

BrowserOutput::BrowserOutput() : output_(GetStdHandle(STD_OUTPUT_HANDLE)) {}

bool BrowserOutput::Send(const std::string& json) {
  std::lock_guard<std::mutex> hold(lock_);
  return !ended_ && Write(json);
}

bool BrowserOutput::SendLast(const std::string& json) {
  std::lock_guard<std::mutex> hold(lock_);
  if (ended_) return false;
  ended_ = true;
  if (!json.empty()) Write(json);
  return true;
}

bool BrowserOutput::Write(const std::string& json) {
  const std::string message = FormatNativeMessage(json);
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
