// The log's texts: formatting, method names, lines; and the numbers that the
// commands read from page texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "commands/CommandShape.h"
#include "log/LogText.h"

namespace {

TEST(FormatTextTest, FormatsWideTextsAndIntsToTheirExactLength) {
  EXPECT_EQ(FormatText(L"准备启动设备 %s", L"0"), L"准备启动设备 0");
  EXPECT_EQ(FormatText(L"失败(Error%d)", -4), L"失败(Error-4)");
  EXPECT_EQ(FormatText(L"%d.%d.%d.%d", 3, 0, 47, 0), L"3.0.47.0");
  // A null string argument is printed as a word instead of being dereferenced.
  EXPECT_EQ(FormatText(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)");
  // Page texts are arguments: their per-cent signs are not read as formats.
  EXPECT_EQ(FormatText(L"a %s b", L"%s%d{0}%%"), L"a %s%d{0}%% b");
  // No fixed limit.
  const std::wstring longText(100000, L'字');
  EXPECT_EQ(FormatText(L"<%s>", longText.c_str()), L"<" + longText + L">");
}

// The plug-in's formats (%s, %d, %u, %%) and any other printf format give
// the runtime's text.
TEST(FormatTextTest, GivesTheTextOfTheRuntimesFormatting) {
  // Long enough to rule out a fixed buffer, yet within the 400000 characters that the runtime's
  // side below has room for.
  const std::wstring large(300000, L'x');
  const wchar_t* const none = nullptr;
  struct Case {
    std::wstring formatted;
    const wchar_t* format;
  };
  auto runtime = [](const wchar_t* format, auto... args) {
    std::wstring text(400000, L'\0');
    // _snwprintf returns a negative number when the text does not fit; the result is then empty
    // and the comparison fails instead of passing on a cut text.
    const int length = _snwprintf(&text[0], text.size(), format, args...);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
  };
  // FormatText runs while this table is built, and the format is kept only for the failure
  // message. Entries pair with expected[] by index, so a new case needs its counterpart at the
  // same place there.
  const Case cases[] = {
      {FormatText(L"%d|%d|%d|%u|%u", 0, INT_MIN, INT_MAX, 0u, UINT_MAX), L"%d|%d|%d|%u|%u"},
      {FormatText(L"100%% %s%%%d", L"a", 7), L"100%% %s%%%d"},
      {FormatText(L"%s\uFF1A%s", L"\u8BBE\u5907", none), L"%s\uFF1A%s"},
      {FormatText(L"<%s>", large.c_str()), L"<%s>"},
      {FormatText(L"[%5d|%-4s|%x|%02u]", 42, L"ab", 255, 7u), L"[%5d|%-4s|%x|%02u]"},
  };
  const std::wstring expected[] = {
      runtime(L"%d|%d|%d|%u|%u", 0, INT_MIN, INT_MAX, 0u, UINT_MAX),
      runtime(L"100%% %s%%%d", L"a", 7),
      runtime(L"%s\uFF1A%s", L"\u8BBE\u5907", none),
      runtime(L"<%s>", large.c_str()),
      runtime(L"[%5d|%-4s|%x|%02u]", 42, L"ab", 255, 7u),
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(cases[i].formatted, expected[i]) << cases[i].format;
  // The target starts out longer than the result, so a leftover tail of the old text would show.
  std::wstring reused(L"an earlier text, longer than the next");
  FormatTextInto(&reused, L"%s %d", L"next", 2);
  EXPECT_EQ(reused, L"next 2");
}

TEST(FormatTextTest, NothingToFormatGivesAnEmptyText) {
  // A null format counts as an empty one.
  EXPECT_EQ(FormatText(nullptr), L"");
  EXPECT_EQ(FormatText(L""), L"");
  EXPECT_EQ(FormatText(L"%s", L""), L"");
}

TEST(LogTextTest, MethodNamesAreShortenedAfterTheFirstDoubleColon) {
  EXPECT_EQ(GetShortMethodName(L"ScriptablePluginObject::InitDevice"), L"InitDevice");
  EXPECT_EQ(GetShortMethodName(L"ScriptablePluginObject::Invoke"), L"Invoke");
  // Only the part before the first double colon goes; cutting at the last one would give "C".
  EXPECT_EQ(GetShortMethodName(L"A::B::C"), L"B::C");
  EXPECT_EQ(GetShortMethodName(L"Plain"), L"Plain");
  // The message is joined on as it stands after a full-width colon: its %s is not read as a
  // format.
  EXPECT_EQ(MakeLogLine(L"StartDevice", L"准备启动设备 %s"), L"StartDevice\uFF1A准备启动设备 %s");
}

TEST(NumberArgumentTest, DigitsOnlyAndClampedToTheIntRange) {
  struct Case {
    const wchar_t* text;
    bool accepted;
    int value;
  };
  // An empty text is accepted as 0, while a sign, a space or a point refuses the whole text. Too
  // large a number is not refused: 2147483648, one above INT_MAX, gives INT_MAX.
  const Case cases[] = {
      {L"0", true, 0},
      {L"", true, 0},
      {L"007", true, 7},
      {L"2147483647", true, INT_MAX},
      {L"2147483648", true, INT_MAX},
      {L"99999999999999999999999", true, INT_MAX},
      {L"1a", false, 0},
      {L"-1", false, 0},
      {L" 1", false, 0},
      {L"1.5", false, 0},
      {L"\uFF11", false, 0},  // a full-width digit
      {nullptr, false, 0},
  };
  for (const Case& c : cases) {
    // No case yields -99, so finding it afterwards proves that a refused text leaves the caller's
    // value unwritten.
    int value = -99;
    EXPECT_EQ(ParseNumberArgument(c.text, &value), c.accepted) << (c.text ? c.text : L"null");
    EXPECT_EQ(value, c.accepted ? c.value : -99) << (c.text ? c.text : L"null");
  }
}

}  // namespace
