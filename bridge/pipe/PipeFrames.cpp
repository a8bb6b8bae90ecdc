#include "bridge/pipe/PipeFrames.h"

#include <algorithm>

namespace bridge {
namespace pipe {

std::string FormatFrame(FrameKind kind, std::string_view payload) {
  const uint32_t length = static_cast<uint32_t>(payload.size() + 1);
  std::string frame;
  frame.reserve(4 + length);
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  frame.push_back(static_cast<char>(kind));
  frame.append(payload);
  return frame;
}

FrameReader::Status FrameReader::Add(const char* bytes, size_t size, size_t* used) {
  *used = 0;
  if (!error_.empty()) return Status::Malformed;
  if (complete_) {
    complete_ = false;
    inPayload_ = false;
    headerHave_ = 0;
    received_ = 0;
    payload_.clear();
  }
  while (*used < size) {
    if (!inPayload_) {
      const size_t take = std::min(kFrameHeaderBytes - headerHave_, size - *used);
      std::copy(bytes + *used, bytes + *used + take, header_ + headerHave_);
      headerHave_ += take;
      *used += take;
      if (headerHave_ < kFrameHeaderBytes) return Status::NeedMore;
      uint32_t length = 0;
      for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(static_cast<unsigned char>(header_[i])) << (8 * i);
      const auto kind = static_cast<unsigned char>(header_[4]);
      if (length == 0) {
        error_ = "a frame of length 0, which has no room for its kind";
        return Status::Malformed;
      }
      if (kind < static_cast<unsigned char>(FrameKind::Open) || kind > static_cast<unsigned char>(FrameKind::Close)) {
        error_ = "a frame of an unknown kind (" + std::to_string(kind) + ")";
        return Status::Malformed;
      }
      if (length - 1 > kMaxFramePayload) {
        error_ = "a frame of " + std::to_string(length - 1) + " bytes, more than the " +
                 std::to_string(kMaxFramePayload) + " one may hold";
        return Status::Malformed;
      }
      kind_ = static_cast<FrameKind>(kind);
      want_ = length - 1;
      inPayload_ = true;
      payload_.reserve(std::min(want_, reserveAtMost_));
    }
    const size_t take = std::min(want_ - received_, size - *used);
    payload_.append(bytes + *used, take);
    received_ += take;
    *used += take;
    if (received_ == want_) {
      complete_ = true;
      return Status::Frame;
    }
  }
  return Status::NeedMore;
}

}  // namespace pipe
}  // namespace bridge
