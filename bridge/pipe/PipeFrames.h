// The messages between npvistrel-relay.exe (the browser's native messaging
// host) and the bridge, on the bridge's named pipe: each is four bytes
// (little-endian) giving the length of what follows, one byte of kind,
// then the payload. Pure: the relay, the bridge and their tests share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bridge {
namespace pipe {

enum class FrameKind : uint8_t {
  Open = 1,    // relay to bridge, first and once: {"origin":"https://..."}, as the browser told the extension
  Text = 2,    // either way: one message of the bridge protocol (JSON text, UTF-8)
  Binary = 3,  // bridge to relay: one binary message of the protocol (a video frame)
  Close = 4,   // bridge to relay, last: {"code":N,"reason":"..."}, the WebSocket close code it stands for
};

constexpr size_t kFrameHeaderBytes = 5;
// The most a frame may carry: a protocol message at its largest, with room
// for the wrapping of a 20 MiB text answer.
constexpr size_t kMaxFramePayload = (64u << 20) + 4096;

// The header of a frame whose payload holds `payloadSize` bytes.
std::array<char, kFrameHeaderBytes> FormatFrameHeader(FrameKind kind, size_t payloadSize);
// The header and payload of one frame.
std::string FormatFrame(FrameKind kind, std::string_view payload);

// Reads frames from bytes as they arrive, in any pieces.
class FrameReader {
 public:
  enum class Status { NeedMore, Frame, Malformed };
  // A frame's payload is given room for at most `reserveAtMost` bytes at its
  // start: all of it, for a reader that keeps each frame whole; less, for
  // one that passes long payloads on in pieces and never holds them whole.
  explicit FrameReader(size_t reserveAtMost = kMaxFramePayload) : reserveAtMost_(reserveAtMost) {}
  // Takes up to `size` bytes; *used tells how many it took. On Frame, the
  // frame is in Kind() and Payload() until the next call. On Malformed the
  // stream can not be read further (an unknown kind, or a length beyond
  // kMaxFramePayload); Error() says why.
  Status Add(const char* bytes, size_t size, size_t* used);
  FrameKind Kind() const { return kind_; }
  const std::string& Payload() const { return payload_; }
  std::string& Payload() { return payload_; }
  const std::string& Error() const { return error_; }

  // While a frame's payload arrives (NeedMore), Kind() is known and
  // Payload() holds what came of it so far: a reader that passes a long
  // payload on in pieces drops each piece it has passed on.
  bool InPayload() const { return inPayload_ && !complete_; }
  void DropPayloadFront(size_t count) { payload_.erase(0, count); }

 private:
  char header_[kFrameHeaderBytes] = {};
  size_t headerHave_ = 0;
  size_t want_ = 0;
  size_t received_ = 0;  // of the payload, dropped bytes included
  size_t reserveAtMost_;
  bool inPayload_ = false;
  bool complete_ = false;
  FrameKind kind_ = FrameKind::Text;
  std::string payload_;
  std::string error_;
};

}  // namespace pipe
}  // namespace bridge
