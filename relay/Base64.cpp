/*
 * Encodes by packing three bytes into a 24-bit number and cutting it into four 6-bit indexes into
 * the alphabet.
 */
#include "relay/Base64.h"

#include <cstdint>

namespace relay {

void AppendBase64(std::string_view bytes, std::string* out) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out->reserve(out->size() + (bytes.size() + 2) / 3 * 4);
  size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    // Through unsigned char, as a negative char would set the bits above its own.
    const uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                           static_cast<unsigned char>(bytes[at + 2]);
    out->push_back(kAlphabet[group >> 18]);
    out->push_back(kAlphabet[(group >> 12) & 63]);
    out->push_back(kAlphabet[(group >> 6) & 63]);
    out->push_back(kAlphabet[group & 63]);
  }
  const size_t rest = bytes.size() - at;
  if (rest == 0) return;
  // The missing bytes count as zero: a lone 0x41 gives indexes 16 and 16, hence "QQ==".
  uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
  if (rest == 2) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  out->push_back(kAlphabet[group >> 18]);
  out->push_back(kAlphabet[(group >> 12) & 63]);
  out->push_back(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
  out->push_back('=');
}

}  // namespace relay
