/*
 * Puts a length before outgoing JSON and takes incoming bytes apart again. The reader's fields
 * keep its state between calls, so a length or body may be split anywhere. Add returns right after
 * one whole message, and the caller offers the bytes past *used again. An error is final.
 */
#include "relay/NativeMessageFraming.h"

#include <algorithm>

namespace relay {

std::string FormatNativeMessage(std::string_view json) {
  const uint32_t length = static_cast<uint32_t>(json.size());
  std::string message;
  message.reserve(4 + json.size());
  // Lowest byte first: 300 bytes of JSON give 2C 01 00 00.
  for (int i = 0; i < 4; ++i) message.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  message.append(json);
  return message;
}

NativeMessageReader::Status NativeMessageReader::Add(const char* bytes, size_t size, size_t* used) {
  *used = 0;
  if (!error_.empty()) return Status::Malformed;
  // Cleared only now, so the caller can use the last message until this call.
  if (complete_) {
    complete_ = false;
    inBody_ = false;
    length_ = 0;
    lengthHave_ = 0;
    message_.clear();
  }
  while (*used < size) {
    if (!inBody_) {
      for (; lengthHave_ < 4 && *used < size; ++lengthHave_, ++*used) {
        // Without the unsigned step, a byte of 0x80 or more could sign-extend into the higher
        // length bytes.
        length_ |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[*used])) << (8 * lengthHave_);
      }
      if (lengthHave_ < 4) return Status::NeedMore;
      const uint32_t length = length_;
      if (length == 0) {
        error_ = "a message of length 0 (a message is a JSON object, never empty)";
        return Status::Malformed;
      }
      // Checked before the reserve below, so a huge length claims no memory.
      if (length > mostBytes_) {
        error_ = "a message of " + std::to_string(length) + " bytes, more than the " +
                 std::to_string(mostBytes_) + " one may hold";
        return Status::Malformed;
      }
      want_ = length;
      inBody_ = true;
      message_.reserve(want_);
    }
    const size_t take = std::min(want_ - message_.size(), size - *used);
    message_.append(bytes + *used, take);
    *used += take;
    if (message_.size() == want_) {
      complete_ = true;
      return Status::Message;
    }
  }
  return Status::NeedMore;
}

std::string NativeMessageReader::EndError() const {
  // A malformed input already has its reason in Error().
  if (!error_.empty() || complete_) return std::string();
  if (inBody_) {
    return "the input ended inside a message (" + std::to_string(message_.size()) + " of its " +
           std::to_string(want_) + " bytes came)";
  }
  if (lengthHave_ > 0) {
    return "the input ended inside a message's length (" + std::to_string(lengthHave_) + " of its 4 bytes came)";
  }
  return std::string();
}

}  // namespace relay
