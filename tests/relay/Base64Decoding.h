// The tests' own Base64 decoder, written apart from the relay's encoder so
// that a fault of the encoder can not hide in its own inverse.
#pragma once

#include <cstdint>
#include <string>

namespace relay {

// The bytes of `text`; *valid false unless it is whole groups of four of
// the standard alphabet, with padding only at its end.
inline std::string DecodeBase64(const std::string& text, bool* valid) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  *valid = text.size() % 4 == 0;
  std::string bytes;
  uint32_t bits = 0;
  int have = 0;
  for (size_t i = 0; i < text.size() && *valid; ++i) {
    if (text[i] == '=') {
      *valid = text.size() - i <= 2 && text.find_first_not_of('=', i) == std::string::npos;
      break;
    }
    const size_t value = alphabet.find(text[i]);
    if (value == std::string::npos) *valid = false;
    bits = (bits << 6) | static_cast<uint32_t>(value & 63);
    have += 6;
    if (have >= 8) {
      have -= 8;
      bytes.push_back(static_cast<char>((bits >> have) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace relay
