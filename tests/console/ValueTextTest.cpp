// Script values printed as a page sees them, and page events as calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/Browser.h"
#include "host/Page.h"
#include "tools/console/PageEvents.h"
#include "tools/console/ValueText.h"

using console::FormatValue;
using console::ScriptValue;

namespace {

struct Case {
  ScriptValue value;
  const char* text;
};

TEST(ValueTextTest, FormatsEveryTypeAsAPageSeesIt) {
  const std::vector<Case> cases = {
      {ScriptValue::Undefined(), "undefined"},
      {ScriptValue::Null(), "null"},
      {ScriptValue::Boolean(true), "true"},
      {ScriptValue::Boolean(false), "false"},
      {ScriptValue::Int32(0), "0"},
      {ScriptValue::Int32(-4), "-4"},
      {ScriptValue::Int32(-2147483647 - 1), "-2147483648"},
      {ScriptValue::Object(), "object"},
      {ScriptValue::String("3.0.47.0"), "\"3.0.47.0\""},
      {ScriptValue::String(""), "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatValue(c.value), c.text);
}

TEST(ValueTextTest, NumbersAsAScriptWritesThem) {
  const std::vector<std::pair<double, const char*>> cases = {
      {2.5, "2.5"},
      {1000, "1000"},
      {-0.25, "-0.25"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {2147483648.0, "2147483648"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e21, "1e+21"},
      {-1.5e300, "-1.5e+300"},
      {0.000001, "0.000001"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {-0.0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatValue(ScriptValue::Double(c.first)), c.second);
}

TEST(ValueTextTest, StringsAreQuotedWithEscapesAndBadBytesShown) {
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"say \"hi\" \\ now", "\"say \\\"hi\\\" \\\\ now\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001F\\u007F\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      // Well-formed UTF-8 stays as it is, up to four bytes a character.
      {"启动设备成功 \xF0\x9F\x98\x80", "\"启动设备成功 \xF0\x9F\x98\x80\""},
      // GBK bytes (你好), as a face path in code page 936 arrives.
      {"\xC4\xE3\xBA\xC3", "\"\\xC4\\xE3\\xBA\\xC3\""},
      // A sequence cut short, an overlong form, an encoded surrogate.
      {"\xE4\xB8", "\"\\xE4\\xB8\""},
      {"\xC0\xAF", "\"\\xC0\\xAF\""},
      {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},
      {"\xE4\xB8x", "\"\\xE4\\xB8x\""},
  };
  for (const auto& c : cases) EXPECT_EQ(console::QuoteString(c.first), c.second);
}

TEST(ValueTextTest, EventCallsShowTheirArguments) {
  EXPECT_EQ(console::FormatEventCall("CatchInitFinishedMessage", {}), "CatchInitFinishedMessage()");
  EXPECT_EQ(console::FormatEventCall("CatchButtonMessage", {ScriptValue::Int32(3)}),
            "CatchButtonMessage(3)");
  EXPECT_EQ(console::FormatEventCall("CatchGetFaceImage",
                                     {ScriptValue::String("C:\\face.jpg"), ScriptValue::Null()}),
            "CatchGetFaceImage(\"C:\\\\face.jpg\", null)");
}

// The page's event functions, called as the plug-in calls them: every call
// is reported once, in the order of arrival across the functions.
TEST(PageEventsTest, ReportsEachNewCallOnceInOrderOfArrival) {
  host::Browser browser;
  {
    host::Page page(browser);
    console::PageEvents events;
    events.DefineOn(page);
    for (const std::string& name : console::PageEventNames())
      EXPECT_TRUE(page.HasProperty(name)) << name;
    const auto raise = [&](const char* name, std::vector<NPVariant> args) {
      NPVariant result;
      ASSERT_TRUE(page.InvokeWindowFunction(browser.StringIdentifier(name), args.data(),
                                            static_cast<uint32_t>(args.size()), &result));
    };
    EXPECT_TRUE(events.TakeNew(page).empty());
    const std::string path = "C:\\faces\\1.jpg";
    raise("CatchButtonMessage", {host::IntArg(3)});
    raise("CatchGetFaceImage", {host::StringArg(path)});
    raise("CatchButtonMessage", {host::IntArg(-1)});
    EXPECT_EQ(events.TakeNew(page),
              (std::vector<std::string>{"CatchButtonMessage(3)",
                                        "CatchGetFaceImage(\"C:\\\\faces\\\\1.jpg\")",
                                        "CatchButtonMessage(-1)"}));
    EXPECT_TRUE(events.TakeNew(page).empty());
    raise("CatchLivingRecognizeResult", {host::IntArg(1)});
    raise("CatchInitFinishedMessage", {});
    EXPECT_EQ(events.TakeNew(page), (std::vector<std::string>{"CatchLivingRecognizeResult(1)",
                                                              "CatchInitFinishedMessage()"}));
  }
  EXPECT_EQ(browser.Problems(), "");
}

}  // namespace
