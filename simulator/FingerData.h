// The fingerprint data files of Qel_CaptureFinger, and how Qel_MatchFinger
// compares them. A file is 272 bytes, numbers little-endian:
//   0  "QFPT"
//   4  version, 16 bits: 1
//   6  template size, 16 bits: 256
//   8  the finger's seed, 32 bits
//   12 reserved, 32 bits: 0
//   16 the template: 256 bytes of xorshift32 output from the seed
// Two files match when their templates are the same.
#pragma once

#include <cstdint>
#include <string>

constexpr std::uint32_t kDefaultFingerSeed = 0x5EED1234;

std::string MakeFingerData(std::uint32_t seed);
// false when bytes are not such a file.
bool FingerTemplateOf(const std::string& bytes, std::string* fingerTemplate);
