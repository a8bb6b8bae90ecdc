// Page statements as a script writes them, read into statements, and lines
// that are not statements, with what is wrong and where.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/console/StatementParser.h"

using console::ParseStatement;
using console::ScriptValue;
using console::StatementKind;
using console::ValueType;

namespace {

ScriptValue Str(const std::string& utf8) { return ScriptValue::String(utf8); }
ScriptValue Int(int32_t n) { return ScriptValue::Int32(n); }
ScriptValue Dbl(double d) { return ScriptValue::Double(d); }

// Values compared by type and by the field of their type.
::testing::AssertionResult SameValue(const ScriptValue& expected, const ScriptValue& actual) {
  if (expected.type != actual.type)
    return ::testing::AssertionFailure() << "type " << static_cast<int>(actual.type)
                                         << ", expected " << static_cast<int>(expected.type);
  bool same = true;
  switch (expected.type) {
    case ValueType::Boolean:
      same = expected.boolean == actual.boolean;
      break;
    case ValueType::Int32:
      same = expected.int32 == actual.int32;
      break;
    case ValueType::Double:
      same = expected.number == actual.number &&
             std::signbit(expected.number) == std::signbit(actual.number);
      break;
    case ValueType::String:
      same = expected.text == actual.text;
      break;
    default:
      break;
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "value " << actual.int32 << "/" << actual.number << "/\"" << actual.text << "\"";
}

struct GoodLine {
  const char* line;
  StatementKind kind;
  const char* member;
  std::vector<ScriptValue> arguments;  // or, for a write, the one value assigned
};

const std::vector<GoodLine> kGoodLines = {
    {"plugin.InitDevice()", StatementKind::MethodCall, "InitDevice", {}},
    {"plugin.StartDevice(\"0\")", StatementKind::MethodCall, "StartDevice", {Str("0")}},
    {"  plugin . SetResolution ( \"0\" , 1920 ,1080 ) ;  ",
     StatementKind::MethodCall,
     "SetResolution",
     {Str("0"), Int(1920), Int(1080)}},
    {"plugin.CaptureImage(\"0\", \"C:\\\\照片\\\\证件.jpg\")",
     StatementKind::MethodCall,
     "CaptureImage",
     {Str("0"), Str("C:\\照片\\证件.jpg")}},
    {"plugin.F(\"say \\\"hi\\\"\\n\\t\\\\ \\/ \\u4E2D\\u6587 \\uD83D\\uDE00\")",
     StatementKind::MethodCall,
     "F",
     {Str("say \"hi\"\n\t\\ / 中文 \xF0\x9F\x98\x80")}},
    {"plugin.F('a \"b\" c', \"it's\", '\\'')",
     StatementKind::MethodCall,
     "F",
     {Str("a \"b\" c"), Str("it's"), Str("'")}},
    {"plugin.F(\"\", \"# not a comment\", \"\\u0000\")",
     StatementKind::MethodCall,
     "F",
     {Str(""), Str("# not a comment"), Str(std::string(1, '\0'))}},
    {"plugin.F(-5, 2147483647, -2147483648, 2147483648, 2.5, 1e3, -0.25)",
     StatementKind::MethodCall,
     "F",
     {Int(-5), Int(2147483647), Int(-2147483647 - 1), Dbl(2147483648.0), Dbl(2.5), Dbl(1000),
      Dbl(-0.25)}},
    {"plugin.F(true, false, null, undefined)",
     StatementKind::MethodCall,
     "F",
     {ScriptValue::Boolean(true), ScriptValue::Boolean(false), ScriptValue::Null(),
      ScriptValue::Undefined()}},
    {"plugin.bar", StatementKind::PropertyRead, "bar", {}},
    {"plugin.PluginType;", StatementKind::PropertyRead, "PluginType", {}},
    {"plugin.bar = 5", StatementKind::PropertyWrite, "bar", {Int(5)}},
    {"plugin.bar=\"x=1\";", StatementKind::PropertyWrite, "bar", {Str("x=1")}},
    {"plugin()", StatementKind::DefaultCall, "", {}},
    {"plugin(1, \"two\")", StatementKind::DefaultCall, "", {Int(1), Str("two")}},
};

TEST(StatementParserTest, ReadsGoodLines) {
  for (const GoodLine& good : kGoodLines) {
    SCOPED_TRACE(good.line);
    const console::ParseResult parsed = ParseStatement(good.line);
    ASSERT_TRUE(parsed.ok) << parsed.error << " at column " << parsed.column;
    EXPECT_EQ(parsed.statement.kind, good.kind);
    EXPECT_EQ(parsed.statement.member, good.member);
    if (good.kind == StatementKind::PropertyWrite) {
      EXPECT_TRUE(parsed.statement.arguments.empty());
      EXPECT_TRUE(SameValue(good.arguments.at(0), parsed.statement.value));
      continue;
    }
    ASSERT_EQ(parsed.statement.arguments.size(), good.arguments.size());
    for (size_t i = 0; i < good.arguments.size(); ++i)
      EXPECT_TRUE(SameValue(good.arguments[i], parsed.statement.arguments[i])) << "argument " << i;
  }
}

struct BadLine {
  const char* line;
  const char* error;  // a part of the message
  size_t column;
};

const std::vector<BadLine> kBadLines = {
    {"plugin.StartDevice(\"0\"", "missing ')' after the arguments", 23},
    {"plugin.StartDevice(\"0\") x", "unexpected 'x' after the statement", 25},
    {"plugin.StartDevice(\"0\"));", "unexpected ')' after the statement", 24},
    {"plugin.StartDevice(\"0);", "the string has no closing quote", 20},
    {"plugin.F(\"ab\\\")", "the string has no closing quote", 10},
    {"plugin.F(\"\\q\")", "unknown escape '\\q'", 11},
    {"plugin.F(\"\\u12G4\")", "\\u needs four hex digits", 11},
    {"plugin.F(\"\\uD800\")", "unpaired surrogate", 11},
    {"plugin.F(\"\\uDC00\\uD800\")", "unpaired surrogate", 11},
    {"plugin.F(1,)", "expected a value", 12},
    {"plugin.F(1 2)", "expected ',' or ')' after an argument, found '2'", 12},
    {"plugin.F(12abc)", "malformed number '12a'", 10},
    {"plugin.F(1.)", "digits after its decimal point", 10},
    {"plugin.F(2e)", "digits after its exponent", 10},
    {"plugin.F(-)", "expected a number after '-'", 11},
    {"plugin.F(yes)",
     "expected a value (a string, a number, true, false, null or undefined), "
     "found 'yes'",
     10},
    {"plugin.F(\"中文\" @)", "unexpected character '@'", 15},
    {"plugin.F(\"中文\" 文)", "unexpected character '文'", 15},
    {"plugin.", "expected a method or property name after '.', found the end of the line", 8},
    {"plugin.bar =", "expected a value", 13},
    {"plugin.bar = 5 6", "unexpected '6' after the statement", 16},
    {"plugin InitDevice()", "expected '.' and a method or property name after plugin", 8},
    {"Plugin.InitDevice()", "a statement starts with plugin, the plug-in object; found 'Plugin'",
     1},
    {"var x = plugin.InitDevice()", "a statement starts with plugin", 1},
    {"\"plugin\".InitDevice()", "found a string", 1},
};

TEST(StatementParserTest, RefusesBadLinesSayingWhatAndWhere) {
  for (const BadLine& bad : kBadLines) {
    SCOPED_TRACE(bad.line);
    const console::ParseResult parsed = ParseStatement(bad.line);
    ASSERT_FALSE(parsed.ok);
    EXPECT_NE(parsed.error.find(bad.error), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.column, bad.column) << parsed.error;
  }
}

}  // namespace
