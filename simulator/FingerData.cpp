/*
 * Builds fingerprint files from a seed and takes the template back out of one. MakeFingerData is
 * deterministic, so the same seed gives the same bytes, and FingerTemplateOf accepts only the size
 * and header it writes.
 */
#include "simulator/FingerData.h"

namespace {

constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kTemplateSize = 256;

void Add32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

unsigned Byte(const std::string& bytes, std::size_t at) {
  // Through unsigned char, so that bytes from 0x80 up don't become negative.
  return static_cast<unsigned char>(bytes[at]);
}

}  // namespace

std::string MakeFingerData(std::uint32_t seed) {
  std::string bytes = "QFPT";
  bytes += '\x01';
  bytes += '\0';
  bytes += static_cast<char>(kTemplateSize & 0xFF);
  bytes += static_cast<char>(kTemplateSize >> 8);
  // The seed is stored as given, even 0, whose template equals that of kDefaultFingerSeed.
  Add32(bytes, seed);
  Add32(bytes, 0);
  std::uint32_t state = seed != 0 ? seed : kDefaultFingerSeed;  // xorshift stays at 0
  for (std::size_t i = 0; i < kTemplateSize; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    bytes += static_cast<char>(state & 0xFF);
  }
  return bytes;
}

bool FingerTemplateOf(const std::string& bytes, std::string* fingerTemplate) {
  if (bytes.size() != kHeaderSize + kTemplateSize || bytes.compare(0, 4, "QFPT") != 0 ||
      Byte(bytes, 4) != 1 || Byte(bytes, 5) != 0 ||
      (Byte(bytes, 6) | Byte(bytes, 7) << 8) != kTemplateSize) {
    return false;
  }
  *fingerTemplate = bytes.substr(kHeaderSize);
  return true;
}
