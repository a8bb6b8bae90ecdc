/*
 * Checks a block cipher that turns each 8 bytes into 16 hex characters, and its reverse. The
 * length argument goes in as the output's capacity and comes back as the size written. The Encrypt
 * and Decrypt helpers work out that size, add guard bytes and check both, so the tests compare
 * contents. The plain length is not stored in the cipher text, so decrypting returns whole blocks
 * with their padding.
 */
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/CStringAndFilePro.h"

namespace {

using Pro = CStringAndFilePro;
using Bytes = std::vector<unsigned char>;

// Lies above the ASCII range, so no hex digit of a cipher text can be mistaken for it.
constexpr unsigned char kGuard = 0xA5;

// Copies by length, so zeros inside the text are kept.
Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Encrypts into a buffer of exactly the capacity given (or the needed size),
// followed by guard bytes that must survive.
std::string Encrypt(const Bytes& data, const char* key) {
  // Rounds up to whole blocks: 9 bytes give 16 / 8 = 2 blocks and 32 characters.
  const unsigned int needed = static_cast<unsigned int>((data.size() + 7) / 8 * 16);
  Bytes output(needed + 4, kGuard);
  unsigned int length = needed;
  EXPECT_TRUE(Pro::EncryptString(data.data(), static_cast<unsigned int>(data.size()), key,
                                 output.data(), length));
  EXPECT_EQ(needed, length);
  for (size_t i = needed; i < output.size(); ++i) {
    EXPECT_EQ(kGuard, output[i]) << "written past the cipher text at " << i;
  }
  return std::string(output.begin(), output.begin() + length);
}

Bytes Decrypt(const std::string& cipher, const char* key) {
  // Rounds down: 20 characters hold one whole group of 16, which gives 8 bytes, and the other 4
  // add nothing.
  const unsigned int needed = static_cast<unsigned int>(cipher.size() / 16 * 8);
  Bytes output(needed + 4, kGuard);
  unsigned int length = needed;
  EXPECT_TRUE(Pro::DecryptString(reinterpret_cast<const unsigned char*>(cipher.data()),
                                 static_cast<unsigned int>(cipher.size()), key, output.data(),
                                 length));
  EXPECT_EQ(needed, length);
  for (size_t i = needed; i < output.size(); ++i) {
    EXPECT_EQ(kGuard, output[i]) << "written past the plain text at " << i;
  }
  return Bytes(output.begin(), output.begin() + length);
}

// Fixed results in both directions. A round trip alone would not notice a mistake made alike in
// encrypting and decrypting.
TEST(StringCipher, KnownTeaBlocks) {
  struct Case {
    Bytes data;
    const char* key;
    std::string cipher;
  };
  const Case cases[] = {
      // The all-zero block under the all-zero key: 41EA3A0A 94BAA940 as words.
      {Bytes(8, 0), "", "0A3AEA4140A9BA94"},
      {{0, 1, 2, 3, 4, 5, 6, 7}, "000102030405060708090a0b0c0d0e0f", "6DA901760C539DCE"},
      {ToBytes("Vistrel!"), "0123456789abcdeffedcba9876543210", "8300F804A718B452"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cipher);
    EXPECT_EQ(c.cipher, Encrypt(c.data, c.key));
    EXPECT_EQ(c.data, Decrypt(c.cipher, c.key));
  }
}

TEST(EncryptString, SixteenCharactersPerStartedBlock) {
  const std::string all = "0123456789abcdefXYZ";
  // The lengths lie around the block limits: 1 to 8 bytes give 16 characters, 9 and 16 give 32,
  // and 17 gives 48.
  for (unsigned int length : {1u, 5u, 7u, 8u, 9u, 16u, 17u}) {
    SCOPED_TRACE(length);
    const std::string cipher = Encrypt(Bytes(all.begin(), all.begin() + length), "C0FFEE");
    EXPECT_EQ((length + 7) / 8 * 16, cipher.size());
    EXPECT_EQ(std::string::npos, cipher.find_first_not_of("0123456789ABCDEF"));
  }
}

TEST(EncryptString, ShortLastBlockIsPaddedWithZeros) {
  const char* key = "00112233445566778899aabbccddeeff";
  const std::string cipher = Encrypt(ToBytes("abcde"), key);
  // The explicit length of 8 keeps the three zeros; without it the string would end after "abcde".
  EXPECT_EQ(Encrypt(ToBytes(std::string("abcde\0\0\0", 8)), key), cipher);
  EXPECT_EQ(ToBytes(std::string("abcde\0\0\0", 8)), Decrypt(cipher, key));
}

TEST(StringCipher, RoundTripOfBinaryData) {
  // 1001 bytes are 125 blocks and one byte, so 126 blocks are written and 1008 bytes come back,
  // the last 7 of them padding.
  Bytes data(1001);
  for (size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<unsigned char>(i * 37 % 251);  // zeros included
  }
  const char* key = "9F86D081884C7D659A2FEAA0C55AD015";
  const Bytes plain = Decrypt(Encrypt(data, key), key);
  ASSERT_EQ(1008u, plain.size());
  EXPECT_EQ(data, Bytes(plain.begin(), plain.begin() + 1001));
  EXPECT_EQ(Bytes(7, 0), Bytes(plain.begin() + 1001, plain.end()));
}

// Keys are compared by their effect: two texts mean the same key if they encrypt the same data
// alike. Digits are read in pairs in either case, and those after the 32nd are ignored. "ABC"
// reads as AB and 0C, while "ABC0" reads as AB and C0.
TEST(StringCipher, KeyTextReading) {
  struct Case {
    const char* a;
    const char* b;
    bool sameKey;
  };
  const Case cases[] = {
      {"0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdef", true},
      {"00112233445566778899AABBCCDDEEFF", "00112233445566778899AABBCCDDEEFF77", true},
      {"00112233445566778899AABBCCDDEEF0", "00112233445566778899AABBCCDDEEF1", false},
      {"ABC", "AB0C", true},  // an odd last digit is a byte by itself
      {"ABC", "ABC0", false},
      {"1", "01", true},
      {"", "00000000000000000000000000000000", true},
      {"zz", "00", true},  // no character is rejected; unknown ones count as 0
      {"01", "10", false},
  };
  const Bytes data = ToBytes("key test");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(c.sameKey, Encrypt(data, c.a) == Encrypt(data, c.b));
  }
}

TEST(DecryptString, WholeGroupsOnlyInEitherCase) {
  const char* key = "1234";
  const Bytes data = ToBytes("8 bytes!");
  const std::string cipher = Encrypt(data, key);
  EXPECT_EQ(data, Decrypt(cipher + "ABCD", key));  // the partial group is ignored
  std::string lower = cipher;
  for (char& c : lower) {
    // The cast to unsigned char keeps the argument within the range that tolower accepts.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  EXPECT_EQ(data, Decrypt(lower, key));
}

// Succeeds with a length of 0. Encrypting gets there with no input, decrypting with 15 characters,
// one short of a group. The 99 shows that the length is really written.
TEST(StringCipher, NoWholeBlockTouchesNothing) {
  // Neither data, key nor output may be read or written, so null will do.
  unsigned int length = 99;
  EXPECT_TRUE(Pro::EncryptString(nullptr, 0, nullptr, nullptr, length));
  EXPECT_EQ(0u, length);
  length = 99;
  EXPECT_TRUE(Pro::DecryptString(reinterpret_cast<const unsigned char*>("0123456789ABCDE"), 15,
                                 nullptr, nullptr, length));
  EXPECT_EQ(0u, length);
}

// The size check has to come before any reading or writing, since the claimed lengths go far
// beyond the 32 input bytes. It must also be computed in more than 32 bits: 0xFFFFFFFF + 7 would
// wrap to 6 and ask for no block at all.
TEST(StringCipher, TooSmallOutputIsRefusedUntouched) {
  struct Case {
    bool encrypt;
    unsigned int inputLength;
    unsigned int capacity;
  };
  const Case cases[] = {
      {true, 8, 15},
      {true, 9, 31},
      {true, 0xFFFFFFFFu, 0xFFFFFFFFu},  // 2^29 blocks need 2^33 characters
      {true, 0x80000000u, 0xFFFFFFFFu},  // exactly 2^32: wraps to 0 in 32 bits
      {false, 16, 7},
      {false, 0xFFFFFFFFu, 100},
  };
  const Bytes input(32, '7');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputLength);
    Bytes output(40, kGuard);
    unsigned int length = c.capacity;
    const bool written =
        c.encrypt ? Pro::EncryptString(input.data(), c.inputLength, "", output.data(), length)
                  : Pro::DecryptString(input.data(), c.inputLength, "", output.data(), length);
    EXPECT_FALSE(written);
    // On a refusal the length keeps the capacity passed in and does not report the size needed.
    EXPECT_EQ(c.capacity, length);
    EXPECT_EQ(Bytes(40, kGuard), output);
  }
}

}  // namespace
