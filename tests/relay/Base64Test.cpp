// Base64 as browsers decode it (atob): the standard alphabet and padding.
#include <gtest/gtest.h>

#include <string>

#include "relay/Base64.h"

namespace relay {
namespace {

TEST(Base64, GivesTheStandardTexts) {
  const struct {
    std::string bytes;
    const char* text;
  } table[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      // The last two letters of the alphabet and every bit of a byte.
      {"\xFB\xFF", "+/8="},
      {"\xFF\xFF\xFF", "////"},
      {std::string("\x00\x00\x00\x00", 4), "AAAAAA=="},
      {"\x14\xFB\x9C\x03\xD9\x7E", "FPucA9l+"},
  };
  for (const auto& row : table) {
    std::string text = "kept:";
    AppendBase64(row.bytes, &text);
    EXPECT_EQ(text, std::string("kept:") + row.text);
  }
}

}  // namespace
}  // namespace relay
