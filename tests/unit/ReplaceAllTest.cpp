// ReplaceAll: one pass with the result of the repeated leftmost replacement
// while the replacement is shorter, and a single left-to-right replacement
// otherwise.
#include "commands/ReplaceAll.h"

#include <gtest/gtest.h>

#include "tests/support/RepeatedReplacement.h"

namespace {

using testing_util::ReplaceLeftmostUntilNone;
using testing_util::Visible;

TEST(ReplaceAllTest, ShorterReplacementsGiveTheRepeatedLeftmostReplacement) {
  struct Pattern {
    const wchar_t* from;
    const wchar_t* to;
    const wchar_t* alphabet;
  };
  const Pattern patterns[] = {
      {L"\r\n", L"", L"\r\nA"},
      {L"aba", L"", L"ab"},    // occurrences overlap
      {L"ab", L"b", L"ab"},    // the replacement completes an occurrence with what precedes it
      {L"aab", L"a", L"ab"},
      {L"abc", L"ab", L"abc"},  // ... and the text after it: "abcc" is "ab"
      {L"aaaa", L"aa", L"a"},  // the replacement itself occurs within a new occurrence
  };
  const std::wstring fixedTexts[] = {L"",       L"\r\r\n\n", L"\r\n\r\n", L"\n\r\n\r", L"\r\r\n",
                                     L"ababa",  L"aabb",     L"abcc",     L"aaaaaaa",  L"abab",
                                     L"aaabbb", L"abababa"};
  for (const Pattern& p : patterns) {
    std::vector<std::wstring> texts(std::begin(fixedTexts), std::end(fixedTexts));
    for (const std::wstring& t : testing_util::RandomTexts(std::wstring(p.alphabet), 300, 16, 7))
      texts.push_back(t);
    for (const std::wstring& text : texts)
      EXPECT_EQ(ReplaceAll(text, p.from, p.to), ReplaceLeftmostUntilNone(text, p.from, p.to))
          << Visible(std::wstring(p.from)) << " in " << Visible(text);
  }
}

TEST(ReplaceAllTest, CrLfPairsThatFormOnceAnotherHasGoneGoToo) {
  struct Case {
    const wchar_t* text;
    const wchar_t* result;
  };
  const Case cases[] = {
      {L"\r\r\n\n", L""}, {L"\r\r\r\n\n\n", L""}, {L"a\r\n\r\nb", L"ab"},
      {L"\n\r\n\r", L"\n\r"}, {L"\r\r\n", L"\r"}, {L"\r\n\n", L"\n"}, {L"AB\r\nCD", L"ABCD"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceAll(c.text, L"\r\n", L""), c.result) << Visible(std::wstring(c.text));
}

TEST(ReplaceAllTest, ALongerOrEqualReplacementReplacesEachGivenOccurrenceOnce) {
  struct Case {
    const wchar_t* text;
    const wchar_t* from;
    const wchar_t* to;
    const wchar_t* result;
  };
  const Case cases[] = {
      {L"a", L"a", L"aa", L"aa"},  // repeating would never end
      {L"aXa", L"a", L"ba", L"baXba"},
      {L"\r\n\r\n", L"\r\n", L"\r\n\r\n", L"\r\n\r\n\r\n\r\n"},
      {L"aab", L"ab", L"ba", L"aba"},  // not searched again: repeating would give "baa"
      {L"aaa", L"aa", L"bb", L"bba"},  // occurrences do not overlap
      {L"abc", L"", L"x", L"abc"},     // an empty search text finds nothing
      {L"", L"a", L"", L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.result)
        << Visible(std::wstring(c.text)) << ", " << Visible(std::wstring(c.from));
}

}  // namespace
