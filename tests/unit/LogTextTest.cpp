// The log's texts: formatting, method names, lines; and the numbers that the
// commands read from page texts.
#include <gtest/gtest.h>

#include <climits>

#include "commands/CommandShape.h"
#include "log/LogText.h"

namespace {

TEST(FormatTextTest, FormatsWideTextsAndIntsToTheirExactLength) {
  EXPECT_EQ(FormatText(L"准备启动设备 %s", L"0"), L"准备启动设备 0");
  EXPECT_EQ(FormatText(L"失败(Error%d)", -4), L"失败(Error-4)");
  EXPECT_EQ(FormatText(L"%d.%d.%d.%d", 3, 0, 47, 0), L"3.0.47.0");
  EXPECT_EQ(FormatText(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)");
  // Page texts are arguments: their per-cent signs are not read as formats.
  EXPECT_EQ(FormatText(L"a %s b", L"%s%d{0}%%"), L"a %s%d{0}%% b");
  // No fixed limit.
  const std::wstring longText(100000, L'字');
  EXPECT_EQ(FormatText(L"<%s>", longText.c_str()), L"<" + longText + L">");
}

TEST(FormatTextTest, NothingToFormatGivesAnEmptyText) {
  EXPECT_EQ(FormatText(nullptr), L"");
  EXPECT_EQ(FormatText(L""), L"");
  EXPECT_EQ(FormatText(L"%s", L""), L"");
}

TEST(LogTextTest, MethodNamesAreShortenedAfterTheFirstDoubleColon) {
  EXPECT_EQ(GetShortMethodName(L"ScriptablePluginObject::InitDevice"), L"InitDevice");
  EXPECT_EQ(GetShortMethodName(L"ScriptablePluginObject::Invoke"), L"Invoke");
  EXPECT_EQ(GetShortMethodName(L"A::B::C"), L"B::C");
  EXPECT_EQ(GetShortMethodName(L"Plain"), L"Plain");
  EXPECT_EQ(MakeLogLine(L"StartDevice", L"准备启动设备 %s"), L"StartDevice\uFF1A准备启动设备 %s");
}

TEST(NumberArgumentTest, DigitsOnlyAndClampedToTheIntRange) {
  struct Case {
    const wchar_t* text;
    bool accepted;
    int value;
  };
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
    int value = -99;
    EXPECT_EQ(ParseNumberArgument(c.text, &value), c.accepted) << (c.text ? c.text : L"null");
    EXPECT_EQ(value, c.accepted ? c.value : -99) << (c.text ? c.text : L"null");
  }
}

}  // namespace
