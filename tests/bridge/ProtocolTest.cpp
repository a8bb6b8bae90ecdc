// The bridge's protocol parser against malformed, truncated, huge and
// misshapen messages, and its formatting. Needs no Win32: it also runs in
// the sanitized Linux build.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/Protocol.h"

namespace bridge {
namespace {

using nlohmann::json;

TEST(ProtocolParse, WellFormedRequests) {
  Request r;
  ProtocolError e;
  ASSERT_TRUE(ParseRequest(R"({"type":"hello","versions":[2,1],"width":320,"height":240})", &r, &e));
  EXPECT_EQ(r.kind, RequestKind::Hello);
  EXPECT_EQ(r.versions, (std::vector<int>{2, 1}));
  EXPECT_EQ(r.width, 320);
  ASSERT_TRUE(ParseRequest(
      R"({"type":"call","id":7,"method":"StartDevice","args":["0",5,2.5,3000000000,true,null,)"
      R"({"type":"undefined"},{"type":"object"},{"type":"double","value":"-Infinity"}]})",
      &r, &e));
  EXPECT_EQ(r.id, 7u);
  EXPECT_EQ(r.member, "StartDevice");
  const std::vector<ValueKind> kinds = {ValueKind::String,  ValueKind::Int32,     ValueKind::Double,
                                        ValueKind::Double,  ValueKind::Boolean,   ValueKind::Null,
                                        ValueKind::Undefined, ValueKind::Object, ValueKind::Double};
  ASSERT_EQ(r.args.size(), kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(r.args[i].kind, kinds[i]) << "argument " << i;
  EXPECT_EQ(r.args[1].int32, 5);
  EXPECT_EQ(r.args[3].number, 3000000000.0);  // beyond 32 bits: a Double, as browsers pass it
  EXPECT_TRUE(r.args[8].number < 0 && r.args[8].number * 0 != 0);
  ASSERT_TRUE(ParseRequest(R"({"type":"set","id":1,"property":"bar","value":{"type":"int32","value":-4}})", &r, &e));
  EXPECT_EQ(r.value.int32, -4);
}

TEST(ProtocolParse, FaultyMessagesGetClearErrors) {
  const struct {
    const char* text;
    const char* code;
    bool hasId;
  } cases[] = {
      {"", "malformed", false},
      {"{bad", "malformed", false},
      {R"({"type":"call","id":1,"meth)", "malformed", false},  // truncated
      {"[1,2]", "malformed", false},
      {R"("hello")", "malformed", false},
      {R"({"id":1})", "bad-field", true},
      {R"({"type":"fly","id":1})", "unknown-type", true},
      {R"({"type":"call","method":"GetVersion"})", "bad-field", false},
      {R"({"type":"call","id":-1,"method":"GetVersion"})", "bad-field", false},
      {R"({"type":"call","id":1.5,"method":"GetVersion"})", "bad-field", false},
      {R"({"type":"call","id":4294967296,"method":"GetVersion"})", "bad-field", false},
      {R"({"type":"call","id":2,"method":""})", "bad-field", true},
      {R"({"type":"call","id":2,"method":7})", "bad-field", true},
      {R"({"type":"call","id":2,"method":"X","args":"0"})", "bad-field", true},
      {R"({"type":"call","id":2,"method":"X","args":[["0"]]})", "bad-field", true},
      {R"({"type":"call","id":2,"method":"X","args":[{"value":1}]})", "bad-field", true},
      {R"({"type":"call","id":2,"method":"X","args":[{"type":"int32","value":3000000000}]})", "bad-field", true},
      {R"({"type":"call","id":2,"method":"X","args":[{"type":"double","value":"lots"}]})", "bad-field", true},
      {R"({"type":"set","id":3,"property":"bar"})", "bad-field", true},
      {R"({"type":"hello"})", "bad-field", false},
      {R"({"type":"hello","versions":[1],"width":0})", "bad-field", false},
      {R"({"type":"watch","id":4,"video":"yes"})", "bad-field", true},
  };
  for (const auto& c : cases) {
    Request r;
    ProtocolError e;
    EXPECT_FALSE(ParseRequest(c.text, &r, &e)) << c.text;
    EXPECT_EQ(e.code, c.code) << c.text;
    EXPECT_FALSE(e.message.empty()) << c.text;
    EXPECT_EQ(e.hasId, c.hasId) << c.text;
    // The error message itself is a message a client can read.
    const json error = json::parse(FormatError(e));
    EXPECT_EQ(error["type"], "error");
    EXPECT_EQ(error["code"], c.code);
  }
}

TEST(ProtocolParse, HugeMessagesAreRefusedBeforeParsing) {
  std::string huge = R"({"type":"call","id":1,"method":"EncodeBase64","args":[")";
  huge.append(kMaxMessageBytes, 'A');
  huge += "\"]}";
  Request r;
  ProtocolError e;
  EXPECT_FALSE(ParseRequest(huge, &r, &e));
  EXPECT_EQ(e.code, "too-large");
  // Deep nesting is refused as a non-value, not followed down.
  std::string deep(200000, '[');
  EXPECT_FALSE(ParseRequest(R"({"type":"call","id":1,"method":"X","args":)" + deep, &r, &e));
}

TEST(ProtocolFormat, ValuesGoOutTypedAndAsValidJson) {
  EXPECT_EQ(FormatResult(3, Value::Int32(-4)), R"({"type":"result","id":3,"value":{"type":"int32","value":-4}})");
  EXPECT_EQ(json::parse(FormatResult(1, Value::Double(0.0 / 0.0)))["value"]["value"], "NaN");
  EXPECT_EQ(json::parse(FormatResult(1, Value::Undefined()))["value"].size(), 1u);
  // Bytes that are not UTF-8 (an ANSI path) come out as U+FFFD.
  const json text = json::parse(FormatResult(1, Value::String("a\xB2\xE2z")));
  EXPECT_EQ(text["value"]["value"], "a\xEF\xBF\xBD\xEF\xBF\xBDz");
  // Texts are written as the JSON serializer writes them, whichever way the
  // bridge takes to write them.
  std::string base64;
  for (int i = 0; i < 300000; ++i) base64 += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="[i * 7 % 65];
  for (const std::string& t : {std::string(), std::string("3.0.47.0"), base64, base64 + "\"",
                               "\\" + base64, base64 + "\n", std::string("\x7F"), std::string(1, '\0'),
                               std::string("\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E"), base64 + "\xB2"}) {
    const nlohmann::ordered_json expected = {
        {"type", "result"}, {"id", 4000000000u}, {"value", {{"type", "string"}, {"value", t}}}};
    const std::string serialized = expected.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    EXPECT_EQ(FormatResult(4000000000u, Value::String(t)), serialized) << t.substr(0, 40);
    EXPECT_EQ(FormatTextResult(4000000000u, t), serialized) << t.substr(0, 40);
    for (const std::vector<PageEvent>& events :
         {std::vector<PageEvent>{}, {{"CatchButtonMessage", {Value::Int32(3)}}, {"OnFace", {Value::String(t)}}}}) {
      EXPECT_EQ(FormatSyncTextAnswer(events, 4000000000u, t, false).Whole(), FormatSyncAnswer(events, serialized))
          << t.substr(0, 40);
    }
  }
}

// The split form of a synchronous answer: a text of printable ASCII after
// the JSON's one line, which then says its value comes after; any other
// text inside the JSON, as without the split form.
TEST(ProtocolFormat, ASplitSyncAnswerCarriesAPlainTextAfterItsLine) {
  std::string base64(1 << 20, 'Q');
  for (size_t i = 0; i < base64.size(); i += 7) base64[i] = '+';
  const struct {
    std::string text;
    bool after;
  } table[] = {{"", true}, {"3.0.47.0", true}, {base64, true}, {base64 + "\n", false}, {"a\"b", false},
               {"\\", false}, {"\xE7\x8E\x8B", false}, {std::string(1, '\0'), false}};
  const std::vector<PageEvent> events = {{"CatchButtonMessage", {Value::Int32(3)}}, {"OnFace", {Value::String("x\ny")}}};
  for (const auto& row : table) {
    const std::string whole = FormatSyncTextAnswer(events, 12, row.text, false).Whole();
    const std::string split = FormatSyncTextAnswer(events, 12, row.text, true).Whole();
    // With the text's bytes kept by an owner, a text after the line is the
    // answer's tail, where it lies; the answer's bytes are the same.
    const auto kept = std::make_shared<std::string>(row.text);
    const std::shared_ptr<const char> owner(kept, kept->data());
    const SyncAnswer owned = FormatSyncTextAnswer(events, 12, *kept, true, owner);
    EXPECT_EQ(owned.Whole(), split) << row.text.substr(0, 20);
    EXPECT_EQ(owned.tail.data() == kept->data() && owned.tail.size() == kept->size(), row.after)
        << row.text.substr(0, 20);
    EXPECT_EQ(owned.tailOwner != nullptr, row.after) << row.text.substr(0, 20);
    const size_t line = split.find('\n');
    if (!row.after) {
      EXPECT_EQ(split, whole) << row.text.substr(0, 20);
      continue;
    }
    ASSERT_NE(line, std::string::npos) << row.text.substr(0, 20);
    EXPECT_EQ(split.compare(line + 1, std::string::npos, row.text), 0) << row.text.substr(0, 20);
    json head = json::parse(split.substr(0, line));
    EXPECT_EQ(head["answer"]["value"], json({{"type", "string"}})) << row.text.substr(0, 20);
    head["answer"]["value"]["value"] = row.text;
    EXPECT_EQ(head, json::parse(whole)) << row.text.substr(0, 20);
  }
  // Each byte that must be escaped, and its plain neighbours, at each place
  // within and across the words a long text is checked in.
  for (const char byte : {'\0', '\x1F', ' ', '~', '\x7F', '\x80', '\xFF', '"', '!', '#', '\\', '[', ']'}) {
    for (size_t at = 0; at < 40; ++at) {
      std::string t = base64.substr(0, 40);
      t[at] = byte;
      const nlohmann::ordered_json expected = {
          {"type", "result"}, {"id", 7}, {"value", {{"type", "string"}, {"value", t}}}};
      EXPECT_EQ(FormatTextResult(7, t), expected.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
          << static_cast<int>(static_cast<unsigned char>(byte)) << " at " << at;
    }
  }
  PageEvent event{"CatchButtonMessage", {Value::Int32(3)}};
  const json sync = json::parse(FormatSyncAnswer({event}, FormatResult(2, Value::Int32(0))));
  EXPECT_EQ(sync["events"][0]["name"], "CatchButtonMessage");
  EXPECT_EQ(sync["answer"]["id"], 2);
  const std::string frame = FormatFrame(FrameHeader{9, 640, 480, 1.5}, "JPEG");
  const uint32_t length = static_cast<uint8_t>(frame[0]) | static_cast<uint8_t>(frame[1]) << 8;
  EXPECT_EQ(json::parse(frame.substr(4, length))["sequence"], 9);
  EXPECT_EQ(frame.substr(4 + length), "JPEG");
}

}  // namespace
}  // namespace bridge
