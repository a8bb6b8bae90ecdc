// The text a command hands the page: wide text, as the commands make their
// texts, or the page's UTF-8 bytes made straight from the SDK's bytes.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "commands/ZeroedBytes.h"

// The UTF-8 form is for texts as large as a file's Base64 text, the bytes
// of which the SDK delivers: their wide form would take twice their size,
// beside the SDK's bytes and the page's copy. Both forms give the page the
// same String.
class CommandText {
 public:
  CommandText() = default;
  // Wide text; implicit, so that commands return their wide texts as they are.
  CommandText(std::wstring wide) : wide_(std::move(wide)) {}

  // The first size bytes of block, in UTF-8; no byte of them is zero, and
  // the block holds at least one more.
  static CommandText Utf8(ZeroedBytes block, size_t size) {
    CommandText text;
    text.utf8_ = std::move(block);
    text.utf8Size_ = size;
    text.isUtf8_ = true;
    return text;
  }

  bool IsUtf8() const { return isUtf8_; }
  const std::wstring& wide() const { return wide_; }
  const char* utf8() const { return utf8_.data(); }
  size_t utf8Size() const { return utf8Size_; }
  // The UTF-8 block itself, for the one who makes the page's String of it.
  ZeroedBytes& utf8Block() { return utf8_; }

 private:
  std::wstring wide_;
  ZeroedBytes utf8_;
  size_t utf8Size_ = 0;
  bool isUtf8_ = false;
};
