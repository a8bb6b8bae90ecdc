#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/CStringAndFilePro.h"

namespace {

using Pro = CStringAndFilePro;

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Reads every stored piece of one width and checks that the index after the
// last one is refused without touching the output.
template <typename Char>
std::vector<std::basic_string<Char>> ReadPieces(Pro& pro, unsigned int count) {
  std::vector<std::basic_string<Char>> pieces;
  Char output[64];
  for (unsigned int i = 0; i < count; ++i) {
    std::fill(std::begin(output), std::end(output), Char('#'));
    EXPECT_EQ(0, pro.GetSplitedString(i, output));
    pieces.emplace_back(output);
  }
  std::fill(std::begin(output), std::end(output), Char('#'));
  EXPECT_EQ(2, pro.GetSplitedString(count, output));
  EXPECT_EQ(std::basic_string<Char>(64, Char('#')), std::basic_string<Char>(output, 64));
  return pieces;
}

std::wstring ReadWide(Pro& pro, unsigned int index) {
  wchar_t output[64] = {};
  return pro.GetSplitedString(index, output) == 0 ? std::wstring(output) : L"<none>";
}

std::string ReadNarrow(Pro& pro, unsigned int index) {
  char output[64] = {};
  return pro.GetSplitedString(index, output) == 0 ? std::string(output) : "<none>";
}

TEST(SpliteString, PiecesBetweenSeparatorsInBothWidths) {
  struct Case {
    std::string text;
    char separator;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"a,b,,c,", ',', {"a", "b", "", "c", ""}},
      {",", ',', {"", ""}},
      {";x;", ';', {"", "x", ""}},
      {"abc", ',', {"abc"}},
      {"abc", '\0', {"abc"}},  // a terminator never occurs in the text
      {"one two  three", ' ', {"one", "two", "", "three"}},
  };
  Pro pro;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const unsigned int count = static_cast<unsigned int>(c.pieces.size());
    EXPECT_EQ(count, pro.SpliteString(c.text.c_str(), c.separator));
    EXPECT_EQ(c.pieces, ReadPieces<char>(pro, count));

    std::vector<std::wstring> wide;
    for (const std::string& piece : c.pieces) {
      wide.push_back(Widen(piece));
    }
    EXPECT_EQ(count, pro.SpliteString(Widen(c.text).c_str(), c.separator));
    EXPECT_EQ(wide, ReadPieces<wchar_t>(pro, count));
  }
}

TEST(SpliteString, WideFormWidensTheSeparatorAsSigned) {
  Pro pro;
  const char separator = static_cast<char>(0xE9);
  EXPECT_EQ(2u, pro.SpliteString(L"a\uFFE9b", separator));
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ReadPieces<wchar_t>(pro, 2));
  EXPECT_EQ(1u, pro.SpliteString(L"a\u00E9b", separator));
  EXPECT_EQ(2u, pro.SpliteString("a\xE9" "b", separator));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), ReadPieces<char>(pro, 2));
}

TEST(SpliteString, ANewSplitReplacesTheOldPieces) {
  Pro pro;
  EXPECT_EQ(3u, pro.SpliteString("a,b,c", ','));
  EXPECT_EQ(1u, pro.SpliteString("d", ','));
  EXPECT_EQ((std::vector<std::string>{"d"}), ReadPieces<char>(pro, 1));
}

TEST(SpliteString, EmptyTextKeepsThePreviousPieces) {
  Pro pro;
  ASSERT_EQ(2u, pro.SpliteString("x;y", ';'));
  ASSERT_EQ(2u, pro.SpliteString(L"p;q", ';'));
  EXPECT_EQ(0u, pro.SpliteString("", ';'));
  EXPECT_EQ(0u, pro.SpliteString(L"", ';'));
  EXPECT_EQ("y", ReadNarrow(pro, 1));
  EXPECT_EQ(L"q", ReadWide(pro, 1));
}

TEST(PieceLists, ClassWideAndIndependentPerWidth) {
  Pro filler;
  Pro reader;
  ASSERT_EQ(2u, filler.SpliteString("n1,n2", ','));
  ASSERT_EQ(1u, filler.SpliteString(L"w1", ','));
  EXPECT_EQ("n2", ReadNarrow(reader, 1));  // any object reads the class's pieces
  EXPECT_EQ(L"w1", ReadWide(reader, 0));
  ASSERT_EQ(3u, reader.SpliteString(L"a,b,c", ','));
  EXPECT_EQ("n1", ReadNarrow(filler, 0));  // a wide split leaves the 8-bit pieces
}

TEST(PieceLists, DestroyingAnyObjectEmptiesBoth) {
  Pro pro;
  ASSERT_EQ(2u, pro.SpliteString("a,b", ','));
  ASSERT_EQ(2u, pro.SpliteString(L"c,d", ','));
  Pro other;
  EXPECT_EQ(&other, &(other = pro));  // copies nothing and keeps the pieces
  EXPECT_EQ("b", ReadNarrow(pro, 1));
  { Pro passing; }
  EXPECT_EQ("<none>", ReadNarrow(pro, 0));
  EXPECT_EQ(L"<none>", ReadWide(pro, 0));

  ASSERT_EQ(1u, pro.SpliteString("e", ','));
  { Pro copy(pro); }
  EXPECT_EQ("<none>", ReadNarrow(pro, 0));
}

}  // namespace
