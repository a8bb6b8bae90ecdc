// The browser's native messaging: each message is four bytes (little-endian)
// giving its length, then that many bytes of JSON text. Pure: the relay, its
// tests and the doctor's talk with the relay share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace relay {

// The most a message from the extension may hold.
constexpr size_t kMaxMessageFromBrowser = size_t{64} << 20;

// The length field and the text of one message to the browser.
std::string FormatNativeMessage(std::string_view json);

// Reads the extension's messages from bytes as they arrive, in any pieces.
class NativeMessageReader {
 public:
  enum class Status { NeedMore, Message, Malformed };
  // `mostBytes`: the longest message taken; the relay's own output is read
  // with the browser's limit for a host's messages.
  explicit NativeMessageReader(size_t mostBytes = kMaxMessageFromBrowser) : mostBytes_(mostBytes) {}
  // Takes up to `size` bytes; *used tells how many it took. On Message, the
  // message is in Message() until the next call. On Malformed (a length of 0,
  // or one beyond the longest taken, refused before any of its body is
  // read) nothing more can be read; Error() says why.
  Status Add(const char* bytes, size_t size, size_t* used);
  std::string& Message() { return message_; }
  const std::string& Error() const { return error_; }
  // Where the input has ended: empty when it ended between two messages,
  // else what the message it cut off was missing.
  std::string EndError() const;

 private:
  size_t mostBytes_;
  uint32_t length_ = 0;
  size_t lengthHave_ = 0;
  size_t want_ = 0;
  bool inBody_ = false;
  bool complete_ = false;
  std::string message_;
  std::string error_;
};

}  // namespace relay
