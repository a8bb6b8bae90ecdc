/*
 * Checks which texts count as all digits or all letters, running each table row through the narrow
 * and the wide overload, which must agree. An empty text passes both tests. Characters beyond
 * ASCII differ between the two forms, so they are tested separately, below the loops.
 */
#include <string>

#include <gtest/gtest.h>

#include "util/CStringAndFilePro.h"

namespace {

using Pro = CStringAndFilePro;

// Widens char by char without a code page, which is correct for ASCII alone.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// '/' and ':' are the direct neighbours of '0' and '9', so they catch a range that is one too
// wide.
TEST(IsNumber, OnlyAsciiDigits) {
  struct Case {
    const char* text;
    bool number;
  };
  const Case cases[] = {
      {"", true},     {"0000", true},  {"0123456789", true}, {"-1", false}, {"+5", false},
      {" 7", false},  {"7 ", false},   {"1.5", false},       {"12a", false}, {"/", false},
      {":", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.number, Pro::IsNumber(c.text));
    EXPECT_EQ(c.number, Pro::IsNumber(Widen(c.text).c_str()));
  }
  EXPECT_FALSE(Pro::IsNumber(L"1\uFF11"));  // full-width digit one
  EXPECT_FALSE(Pro::IsNumber(L"\u0661"));   // Arabic-Indic digit one
  EXPECT_FALSE(Pro::IsNumber("1\xB9"));     // a byte above the ASCII range
}

// '@', '[', '`' and '{' border the two letter ranges. The allowed characters add to the letters:
// "a1" passes with "0123".
TEST(IsLetters, AsciiLettersOrAllowedCharacters) {
  struct Case {
    const char* text;
    const char* allowed;
    bool letters;
  };
  const Case cases[] = {
      {"AbZz", "", true},  {"Ab1", "", false},    {"A,b", ",", true},    {"", "", true},
      {"", "x", true},     {"a-b", ",", false},   {"a1", "0123", true},  {"@", "", false},
      {"[", "", false},    {"`", "", false},      {"{", "", false},      {"a.b", ",", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.letters, Pro::IsLetters(c.text, c.allowed));
    EXPECT_EQ(c.letters, Pro::IsLetters(Widen(c.text).c_str(), Widen(c.allowed).c_str()));
  }
  EXPECT_FALSE(Pro::IsLetters(L"caf\u00E9", L""));
  EXPECT_TRUE(Pro::IsLetters(L"caf\u00E9", L"\u00E9"));
  EXPECT_FALSE(Pro::IsLetters(L"\u4E2D", L","));
  EXPECT_FALSE(Pro::IsLetters("caf\xE9", ""));
  EXPECT_TRUE(Pro::IsLetters("caf\xE9", "\xE9"));
}

}  // namespace
