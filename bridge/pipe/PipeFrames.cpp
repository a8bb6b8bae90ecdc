/*
 * Turns messages into length-prefixed frames and reads them back from a byte stream cut at any
 * point. FrameReader::Add fills the header first, checks it, then gathers payload until the
 * announced count has come. It stops after one frame, so a caller passes the bytes past *used in
 * again until it returns NeedMore.
 */
#include "bridge/pipe/PipeFrames.h"

#include <algorithm>

namespace bridge {
namespace pipe {

std::array<char, kFrameHeaderBytes> FormatFrameHeader(FrameKind kind, size_t payloadSize) {
  // The length counts the kind byte too: a payload of 300 bytes gives 301, sent as 2D 01 00 00.
  const uint32_t length = static_cast<uint32_t>(payloadSize + 1);
  std::array<char, kFrameHeaderBytes> header = {};
  for (int i = 0; i < 4; ++i) header[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  header[4] = static_cast<char>(kind);
  return header;
}

std::string FormatFrame(FrameKind kind, std::string_view payload) {
  const auto header = FormatFrameHeader(kind, payload.size());
  std::string frame;
  frame.reserve(header.size() + payload.size());
  frame.append(header.data(), header.size());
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
      // Where char is signed, a byte of 0x80 or more would be sign-extended into the higher bits
      // without the unsigned char step.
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
    // An empty payload gets here with want_ 0, takes nothing and completes at once, even when the
    // header used up the input.
    const size_t take = std::min(want_ - received_, size - *used);
    payload_.append(bytes + *used, take);
    received_ += take;
    *used += take;
    // Counted in received_, since payload_ shrinks when the caller drops its front.
    if (received_ == want_) {
      complete_ = true;
      return Status::Frame;
    }
  }
  return Status::NeedMore;
}

}  // namespace pipe
}  // namespace bridge
