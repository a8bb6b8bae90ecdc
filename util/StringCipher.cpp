// TEA (the 1994 original: 32 cycles, delta 0x9E3779B9) over 8-byte blocks,
// with the cipher text as upper-case hexadecimal, 16 characters per block.
#include "util/CStringAndFilePro.h"

#include <cstdint>
#include <cstring>

namespace {

// Turns bytes into hexadecimal cipher text and back, under a key that is itself given as
// hexadecimal text. Both directions compute the output size first and compare it with the capacity
// passed in outputLength, then derive the key once and work block by block. On success
// outputLength is replaced by the size produced; on refusal it and the output stay as they were.
// The original length is not recorded, so a caller that needs it must keep it separately.
constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr uint32_t kDecryptSum = 0xC6EF3720u;  // 32 * kDelta, modulo 2^32
constexpr unsigned int kKeyTextCharacters = 32;
// The largest size that outputLength can report on a platform with 32-bit unsigned int.
constexpr uint64_t kMaxOutput = 0xFFFFFFFFu;

struct Key {
  uint32_t k[4];
};

// Value of one hexadecimal character as the cipher reads it: characters above
// '?' are upper-cased by clearing bit 0x20; anything that is not then one of
// "0123456789ABCDEF" counts as 0, so no character is ever rejected.
constexpr unsigned char HexValue(unsigned char c) {
  if (c > '?') {
    c = static_cast<unsigned char>(c & ~0x20u);
  }
  if (c >= '0' && c <= '9') {
    return static_cast<unsigned char>(c - '0');
  }
  if (c >= 'A' && c <= 'F') {
    return static_cast<unsigned char>(c - 'A' + 10);
  }
  return 0;
}

struct HexTable {
  unsigned char value[256];
  char pair[256][2];  // "%02X" of every byte
};

// Evaluated at compile time for kHex, so the table is ready before any code runs. Byte 0x3C, for
// example, gets the pair "3C".
constexpr HexTable MakeHexTable() {
  HexTable table = {};
  const char digits[] = "0123456789ABCDEF";
  for (int i = 0; i < 256; ++i) {
    table.value[i] = HexValue(static_cast<unsigned char>(i));
    table.pair[i][0] = digits[i >> 4];
    table.pair[i][1] = digits[i & 0x0F];
  }
  return table;
}

constexpr HexTable kHex = MakeHexTable();

// Reads at most 32 characters, so a key of full length needs no terminator. A shorter key leaves
// the remaining bytes zero.
Key KeyFromText(const char* keyText) {
  unsigned char bytes[16] = {};
  const unsigned char* text = reinterpret_cast<const unsigned char*>(keyText);
  size_t count = 0;
  while (count < kKeyTextCharacters && text[count] != 0) {
    ++count;
  }
  for (size_t i = 0; i < count; i += 2) {
    // An odd last character becomes a whole byte with a zero upper half: "ABC" gives the bytes AB
    // and 0C.
    bytes[i / 2] = (i + 1 < count)
                       ? static_cast<unsigned char>(kHex.value[text[i]] << 4 | kHex.value[text[i + 1]])
                       : kHex.value[text[i]];
  }
  Key key = {};
  for (int w = 0; w < 4; ++w) {
    // The first byte is the lowest, so a key starting with "01020304" gives k[0] = 0x04030201.
    key.k[w] = uint32_t(bytes[4 * w]) | uint32_t(bytes[4 * w + 1]) << 8 |
               uint32_t(bytes[4 * w + 2]) << 16 | uint32_t(bytes[4 * w + 3]) << 24;
  }
  return key;
}

uint32_t ReadWord(const unsigned char* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The inverse of ReadWord. Shifts fix the byte order whatever the processor's own is, so cipher
// text can move between machines.
void WriteWord(uint32_t w, unsigned char* b) {
  b[0] = static_cast<unsigned char>(w);
  b[1] = static_cast<unsigned char>(w >> 8);
  b[2] = static_cast<unsigned char>(w >> 16);
  b[3] = static_cast<unsigned char>(w >> 24);
}

void EncryptBlock(unsigned char block[8], const Key& key) {
  uint32_t y = ReadWord(block);
  uint32_t z = ReadWord(block + 4);
  uint32_t sum = 0;
  for (int cycle = 0; cycle < 32; ++cycle) {
    // The sum advances before it is used, so the last cycle works with 32 * kDelta, which is where
    // decryption starts.
    sum += kDelta;
    y += ((z << 4) + key.k[0]) ^ (z + sum) ^ ((z >> 5) + key.k[1]);
    z += ((y << 4) + key.k[2]) ^ (y + sum) ^ ((y >> 5) + key.k[3]);
  }
  WriteWord(y, block);
  WriteWord(z, block + 4);
}

void DecryptBlock(unsigned char block[8], const Key& key) {
  uint32_t y = ReadWord(block);
  uint32_t z = ReadWord(block + 4);
  uint32_t sum = kDecryptSum;
  for (int cycle = 0; cycle < 32; ++cycle) {
    // Undoes the encryption steps in reverse order: z first, while y still has the value that was
    // used to change z. The sum is lowered only after both.
    z -= ((y << 4) + key.k[2]) ^ (y + sum) ^ ((y >> 5) + key.k[3]);
    y -= ((z << 4) + key.k[0]) ^ (z + sum) ^ ((z >> 5) + key.k[1]);
    sum -= kDelta;
  }
  WriteWord(y, block);
  WriteWord(z, block + 4);
}

}  // namespace

bool CStringAndFilePro::EncryptString(const unsigned char* data, unsigned int length,
                                      const char* keyText, unsigned char* output,
                                      unsigned int& outputLength) {
  // Rounds up to whole blocks in 64 bits, so a length near the 32-bit limit cannot wrap. 13 bytes
  // make 2 blocks and need 32 characters.
  const uint64_t blocks = (uint64_t(length) + 7) / 8;
  const uint64_t needed = 16 * blocks;
  if (needed > kMaxOutput || needed > outputLength) {
    return false;
  }
  if (blocks != 0) {
    const Key key = KeyFromText(keyText);
    unsigned char* out = output;
    for (uint64_t offset = 0; offset < length; offset += 8) {
      unsigned char block[8] = {};
      const uint64_t left = length - offset;
      // A short last block keeps the zeros it was initialised with as padding. The output must not
      // overlap later input, since 16 characters are written for every 8 bytes read.
      std::memcpy(block, data + offset, left < 8 ? size_t(left) : 8);
      EncryptBlock(block, key);
      // Exactly 16 characters per block, no terminator.
      for (int i = 0; i < 8; ++i, out += 2) {
        out[0] = static_cast<unsigned char>(kHex.pair[block[i]][0]);
        out[1] = static_cast<unsigned char>(kHex.pair[block[i]][1]);
      }
    }
  }
  outputLength = static_cast<unsigned int>(needed);
  return true;
}

bool CStringAndFilePro::DecryptString(const unsigned char* cipherText, unsigned int length,
                                      const char* keyText, unsigned char* output,
                                      unsigned int& outputLength) {
  // Rounds down: characters after the last full group of 16 are ignored, so 40 characters give 2
  // blocks and 16 bytes. Padding zeros remain in the output and are counted.
  const uint64_t blocks = uint64_t(length) / 16;
  const uint64_t needed = 8 * blocks;
  if (needed > kMaxOutput || needed > outputLength) {
    return false;
  }
  if (blocks != 0) {
    const Key key = KeyFromText(keyText);
    const unsigned char* in = cipherText;
    unsigned char* out = output;
    for (uint64_t b = 0; b < blocks; ++b, out += 8) {
      for (int i = 0; i < 8; ++i, in += 2) {
        // Writing never overtakes reading, as one byte replaces two characters, so output may be
        // the same buffer as cipherText.
        out[i] = static_cast<unsigned char>(kHex.value[in[0]] << 4 | kHex.value[in[1]]);
      }
      DecryptBlock(out, key);
    }
  }
  outputLength = static_cast<unsigned int>(needed);
  return true;
}
