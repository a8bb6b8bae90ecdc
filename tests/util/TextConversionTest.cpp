#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/CStringAndFilePro.h"

namespace {

using Pro = CStringAndFilePro;

// A conversion into output with the given capacity; 0 written, 1 refused.
template <typename Out>
using Conversion = std::function<int(Out* output, int capacity)>;

template <typename Out>
constexpr Out kGuard = static_cast<Out>(0x5A);

// With exactly the needed capacity the whole text and its terminator are
// written and nothing after them; one element less is refused and leaves
// every element of the buffer as it was.
template <typename Out>
void ExpectExactFit(const Conversion<Out>& convert, const std::basic_string<Out>& expected) {
  const int needed = static_cast<int>(expected.size()) + 1;
  std::vector<Out> buffer(needed + 4, kGuard<Out>);
  ASSERT_EQ(0, convert(buffer.data(), needed));
  EXPECT_EQ(expected, std::basic_string<Out>(buffer.data()));
  EXPECT_EQ(Out(0), buffer[needed - 1]);
  for (size_t i = needed; i < buffer.size(); ++i) {
    EXPECT_EQ(kGuard<Out>, buffer[i]) << "written past the needed size at " << i;
  }

  buffer.assign(buffer.size(), kGuard<Out>);
  EXPECT_EQ(1, convert(buffer.data(), needed - 1));
  EXPECT_EQ(std::vector<Out>(buffer.size(), kGuard<Out>), buffer);
}

int Code(bool written) { return written ? 0 : 1; }

bool AnsiIs936() { return GetACP() == 936; }

struct WideToBytesCase {
  const wchar_t* source;
  unsigned int codePage;
  std::string expected;
};

TEST(ConvertWChar2Char, WritesExactlyTheNeededBytes) {
  const WideToBytesCase cases[] = {
      {L"", 1252, ""},
      {L"Vistrel 3.0", 1252, "Vistrel 3.0"},
      {L"caf\u00E9", 1252, "caf\xE9"},
      {L"\u4E2D\u6587", 936, "\xD6\xD0\xCE\xC4"},  // n double-byte characters: 2n + 1
      {L"\u4E2D\u6587A", 65001, "\xE4\xB8\xAD\xE6\x96\x87" "A"},
      {L"\u4E2D", 1252, "?"},  // not in the code page: its default character
  };
  for (const WideToBytesCase& c : cases) {
    SCOPED_TRACE(c.codePage);
    ExpectExactFit<char>(
        [&](char* out, int n) { return Pro::ConvertWChar2Char(c.source, out, n, c.codePage); },
        c.expected);
  }
}

TEST(ConvertWChar2Char, ActiveCodePageCountsDoubleByteCharacters) {
  const std::string expected = AnsiIs936() ? "\xD6\xD0\xCE\xC4" : "??";
  ExpectExactFit<char>(
      [](char* out, int n) { return Pro::ConvertWChar2Char(L"\u4E2D\u6587", out, n, CP_ACP); },
      expected);
}

struct BytesToWideCase {
  const char* source;
  unsigned int codePage;
  std::wstring expected;
};

TEST(ConvertChar2WChar, CountsUtf16UnitsWithTheTerminator) {
  const BytesToWideCase cases[] = {
      {"", 1252, L""},
      {"abc", 1252, L"abc"},  // L single bytes need L + 1 units
      {"caf\xE9", 1252, L"caf\u00E9"},
      {"\xD6\xD0\xCE\xC4", 936, L"\u4E2D\u6587"},
      {"\xE4\xB8\xAD", 65001, L"\u4E2D"},
      {"\xF0\x9F\x98\x80", 65001, L"\xD83D\xDE00"},  // one character, two units
  };
  for (const BytesToWideCase& c : cases) {
    SCOPED_TRACE(c.source);
    ExpectExactFit<wchar_t>(
        [&](wchar_t* out, int n) { return Pro::ConvertChar2WChar(c.source, out, n, c.codePage); },
        c.expected);
  }
}

TEST(DirectConversions, RefusedByThePlatformWriteNothing) {
  char bytes[4] = {'x', 'y', 'z', 'w'};
  wchar_t units[4] = {L'x', L'y', L'z', L'w'};
  EXPECT_EQ(0, Pro::ConvertWChar2Char(nullptr, bytes, 4, 1252));
  EXPECT_EQ(0, Pro::ConvertWChar2Char(L"abc", bytes, 4, 12345));  // no such code page
  EXPECT_EQ(0, Pro::ConvertChar2WChar(nullptr, units, 4, 1252));
  EXPECT_EQ(0, Pro::ConvertChar2WChar("abc", units, 4, 12345));
  EXPECT_EQ(1, Pro::ConvertWChar2Char(nullptr, bytes, -1, 1252));
  EXPECT_EQ(1, Pro::ConvertChar2WChar(nullptr, units, -1, 1252));
  EXPECT_EQ(std::string("xyzw"), std::string(bytes, 4));
  EXPECT_EQ(std::wstring(L"xyzw"), std::wstring(units, 4));
}

TEST(GBK2UTF8, AnsiToUtf8) {
  struct Case {
    const char* source;
    std::string expected;
  };
  std::vector<Case> cases = {{"", ""}, {"ASCII 0-9 passes", "ASCII 0-9 passes"}};
  if (AnsiIs936()) {
    // Two GBK bytes become three UTF-8 bytes.
    cases.push_back({"\xD6\xD0\xCE\xC4" "A", "\xE4\xB8\xAD\xE6\x96\x87" "A"});
  } else {
    cases.push_back({"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ExpectExactFit<char>([&](char* out, int n) { return Code(Pro::GBK2UTF8(c.source, out, n)); },
                         c.expected);
  }
}

TEST(UTF82GBK, Utf8ToAnsi) {
  CPINFO info = {};
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  const std::string defaultCharacter(reinterpret_cast<const char*>(info.DefaultChar));
  struct Case {
    const char* source;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"", ""},
      {"plain", "plain"},
      {"\xE0\xB8\x81", defaultCharacter},  // Thai: in neither code page
  };
  if (AnsiIs936()) {
    cases.push_back({"\xE4\xB8\xAD\xE6\x96\x87" "A", "\xD6\xD0\xCE\xC4" "A"});
  } else {
    cases.push_back({"\xC3\xA9t", "\xE9t"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ExpectExactFit<char>([&](char* out, int n) { return Code(Pro::UTF82GBK(c.source, out, n)); },
                         c.expected);
  }
}

// A text far longer than any internal piece, with every kind of UTF-8
// sequence (and broken ones) at every offset, converts exactly as the
// platform converts the whole text at once.
TEST(UTF82GBK, LongTextEqualsTheWholeTextConversion) {
  const std::string kinds[] = {
      "a",
      "\xC3\xA9",          // é
      "\xE4\xB8\xAD",      // 中
      "\xE2\x82\xAC",      // €
      "\xF0\x9F\x98\x80",  // outside the BMP: a surrogate pair
      "\x80",              // a stray continuation byte
      "\xE4\xB8",          // a sequence cut short
      "\xFF",              // never valid
  };
  std::string text;
  unsigned int seed = 12345;
  while (text.size() < 300 * 1024) {
    seed = seed * 1103515245u + 12345u;
    text += kinds[(seed >> 16) % (sizeof(kinds) / sizeof(kinds[0]))];
  }
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> wide(units);
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), units);
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  std::vector<char> expected(bytes);
  WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, expected.data(), bytes, nullptr, nullptr);

  ExpectExactFit<char>([&](char* out, int n) { return Code(Pro::UTF82GBK(text.c_str(), out, n)); },
                       std::string(expected.data()));
}

TEST(ConvertACP, AnyCodePageToAnyOther) {
  struct Case {
    std::string source;
    unsigned int from;
    unsigned int to;
    std::string expected;
  };
  const Case cases[] = {
      {"\xD6\xD0\xCE\xC4", 936, 65001, "\xE4\xB8\xAD\xE6\x96\x87"},
      {"\xE4\xB8\xAD\xE6\x96\x87", 65001, 936, "\xD6\xD0\xCE\xC4"},
      {"caf\xE9", 1252, 65001, "caf\xC3\xA9"},
      {"caf\xE9", 1252, 1252, "caf\xE9"},  // same code page: a copy, still bounded
      {"\xD6\xD0", 936, 936, "\xD6\xD0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string source = c.source;
    ExpectExactFit<char>(
        [&](char* out, int n) { return Code(Pro::ConvertACP(&source[0], out, n, c.from, c.to)); },
        c.expected);
    EXPECT_EQ(c.source, source);
  }
}

TEST(ConvertACP, RefusedStepsOfTheRoundTrip) {
  char source[] = "abc";
  char output[4] = {'x', 'y', 'z', 'w'};
  // An unknown source code page leaves the wide text empty: a lone terminator.
  EXPECT_FALSE(Pro::ConvertACP(source, output, 0, 12345, 1252));
  EXPECT_EQ(std::string("xyzw"), std::string(output, 4));
  EXPECT_TRUE(Pro::ConvertACP(source, output, 1, 12345, 1252));
  EXPECT_EQ(std::string("\0yzw", 4), std::string(output, 4));
  // An unknown target code page writes nothing, yet succeeds.
  char untouched[4] = {'x', 'y', 'z', 'w'};
  EXPECT_TRUE(Pro::ConvertACP(source, untouched, 4, 1252, 12345));
  EXPECT_EQ(std::string("xyzw"), std::string(untouched, 4));
  EXPECT_FALSE(Pro::ConvertACP(source, untouched, -1, 1252, 12345));
}

}  // namespace
