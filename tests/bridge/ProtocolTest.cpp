// The bridge's protocol parser against malformed, truncated, huge and
// misshapen messages, its formatting, and instances through the real
// npVistrel.dll: every request's answer as the page sees it, and the host's
// counts back where they started once the instances are gone.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/Instances.h"
#include "bridge/PageInstance.h"
#include "bridge/PluginProcess.h"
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
  PageEvent event{"CatchButtonMessage", {Value::Int32(3)}};
  const json sync = json::parse(FormatSyncAnswer({event}, FormatResult(2, Value::Int32(0))));
  EXPECT_EQ(sync["events"][0]["name"], "CatchButtonMessage");
  EXPECT_EQ(sync["answer"]["id"], 2);
  const std::string frame = FormatFrame(FrameHeader{9, 640, 480, 1.5}, "JPEG");
  const uint32_t length = static_cast<uint8_t>(frame[0]) | static_cast<uint8_t>(frame[1]) << 8;
  EXPECT_EQ(json::parse(frame.substr(4, length))["sequence"], 9);
  EXPECT_EQ(frame.substr(4 + length), "JPEG");
}

std::wstring PluginPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder + L"npVistrel.dll";
}

// The messages an instance sent, in order.
class RecordingOutbox : public Outbox {
 public:
  void SendText(std::string message) override { texts.push_back(json::parse(message)); }
  void SendFrame(std::string message) override { frames.push_back(std::move(message)); }
  std::vector<json> texts;
  std::vector<std::string> frames;
};

class BridgeInstances : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(process_.Load(PluginPath(), &error)) << error;
    ASSERT_TRUE(thread_.Create());
    objectsBefore_ = process_.browser().LiveObjectCount();
    blocksBefore_ = process_.browser().OutstandingBlocks();
  }
  void ExpectNothingLeft() {
    host::Browser& b = process_.browser();
    EXPECT_EQ(b.LiveObjectCount(), objectsBefore_) << b.Problems();
    EXPECT_EQ(b.OutstandingBlocks(), blocksBefore_) << b.Problems();
    EXPECT_EQ(b.BadReleases(), 0u);
    EXPECT_EQ(b.BadFrees(), 0u);
    EXPECT_EQ(b.StaleInstanceCalls(), 0u);
  }
  static Request Parsed(const std::string& text) {
    Request r;
    ProtocolError e;
    EXPECT_TRUE(ParseRequest(text, &r, &e)) << text << ": " << e.message;
    return r;
  }

  PluginProcess process_;
  WindowThread thread_;
  BridgeLog log_{BridgeLog::DefaultFolder()};
  size_t objectsBefore_ = 0, blocksBefore_ = 0;
};

TEST_F(BridgeInstances, AnswersAsThePageSeesThem) {
  {
    Instances instances(process_, thread_, log_);
    auto outbox = std::make_shared<RecordingOutbox>();
    ASSERT_TRUE(instances.Open("i1", "http://localhost:8000", 640, 480, outbox));
    ASSERT_GE(outbox->texts.size(), 1u);
    EXPECT_EQ(outbox->texts[0]["type"], "hello");  // the hello before any event
    EXPECT_EQ(outbox->texts[0]["plugin"]["version"], "3.0.47.0");
    const struct {
      const char* request;
      const char* type;   // result or exception
      const char* value;  // the typed value's JSON, for results
    } table[] = {
        {R"({"type":"call","id":1,"method":"InitDevice"})", "result", R"({"type":"int32","value":0})"},
        {R"({"type":"call","id":2,"method":"GetVersion"})", "result", R"({"type":"string","value":"3.0.47.0"})"},
        {R"({"type":"call","id":3,"method":"StartDevice","args":[0]})", "result", R"({"type":"int32","value":-4})"},
        {R"({"type":"call","id":4,"method":"StartDevice","args":[{"type":"object"}]})", "result", R"({"type":"int32","value":-4})"},
        {R"({"type":"call","id":5,"method":"StartDevice"})", "result", R"({"type":"int32","value":-4})"},
        {R"({"type":"call","id":6,"method":"ReleaseDevice"})", "result", R"({"type":"undefined"})"},
        {R"({"type":"call","id":7,"method":"NoSuchMethod"})", "exception", nullptr},
        {R"({"type":"call","id":8,"method":"foo","args":[1,"x",null]})", "result", R"({"type":"undefined"})"},
        {R"({"type":"get","id":9,"property":"nothing"})", "result", R"({"type":"undefined"})"},
        {R"({"type":"get","id":10,"property":"PluginType"})", "result", R"({"type":"object"})"},
        {R"({"type":"set","id":11,"property":"PluginType","value":1})", "exception", nullptr},
        {R"({"type":"callDefault","id":12})", "result", R"({"type":"string","value":"default method return val"})"},
    };
    for (const auto& row : table) {
      outbox->texts.clear();
      instances.Run("i1", Parsed(row.request));
      ASSERT_FALSE(outbox->texts.empty()) << row.request;
      const json& answer = outbox->texts.back();
      EXPECT_EQ(answer["type"], row.type) << row.request;
      EXPECT_EQ(answer["id"], json::parse(row.request)["id"]) << row.request;
      if (row.value != nullptr) EXPECT_EQ(answer["value"], json::parse(row.value)) << row.request;
      else EXPECT_FALSE(answer["message"].get<std::string>().empty());
    }
    // A call on an instance that is gone, or of another page, reaches nothing.
    SyncCall stranger;
    stranger.instance = "i1";
    stranger.token = "not-the-token";
    stranger.request = Parsed(R"({"type":"call","id":20,"method":"GetVersion"})");
    EXPECT_EQ(json::parse(instances.RunSync(stranger, "http://localhost:8000"))["answer"]["code"], "forbidden");
    instances.Close("i1");
    outbox->texts.clear();
    instances.Run("i1", Parsed(R"({"type":"call","id":21,"method":"GetVersion"})"));
    EXPECT_TRUE(outbox->texts.empty());
  }
  ExpectNothingLeft();
}

TEST_F(BridgeInstances, SynchronousCallsCarryTheirEventsAndOnlyForTheirPage) {
  {
    Instances instances(process_, thread_, log_);
    auto outbox = std::make_shared<RecordingOutbox>();
    ASSERT_TRUE(instances.Open("i1", "http://localhost:8000", 640, 480, outbox));
    const std::string token = outbox->texts[0]["token"];
    SyncCall call;
    call.instance = "i1";
    call.token = token;
    call.request = Parsed(R"({"type":"call","id":1,"method":"InitDevice"})");
    EXPECT_EQ(json::parse(instances.RunSync(call, "http://localhost:8000"))["answer"]["value"]["value"], 0);
    // The right token from another origin is refused too.
    EXPECT_EQ(json::parse(instances.RunSync(call, "http://127.0.0.1:9"))["answer"]["code"], "forbidden");
    call.request = Parsed(R"({"type":"call","id":2,"method":"StartDevice","args":["0"]})");
    instances.RunSync(call, "http://localhost:8000");
    outbox->texts.clear();
    instances.Run("i1", Parsed(R"({"type":"simulate","id":3,"button":4})"));
    ASSERT_EQ(outbox->texts.size(), 2u);
    EXPECT_EQ(outbox->texts[0]["name"], "CatchButtonMessage");  // before the answer
    EXPECT_EQ(outbox->texts[0]["args"][0]["value"], 4);
    EXPECT_EQ(outbox->texts[1]["id"], 3);
    instances.Run("i1", Parsed(R"({"type":"call","id":4,"method":"StopDevice","args":["0"]})"));
    instances.Run("i1", Parsed(R"({"type":"call","id":5,"method":"ReleaseDevice"})"));
  }
  ExpectNothingLeft();
}

TEST_F(BridgeInstances, EightInstancesComeAndGoWithoutLeaks) {
  {
    Instances instances(process_, thread_, log_);
    std::vector<std::shared_ptr<RecordingOutbox>> outboxes;
    for (int i = 0; i < 8; ++i) {
      outboxes.push_back(std::make_shared<RecordingOutbox>());
      ASSERT_TRUE(instances.Open("i" + std::to_string(i), "http://localhost:1", 320, 240, outboxes.back()));
      instances.Run("i" + std::to_string(i), Parsed(R"({"type":"get","id":1,"property":"PluginType"})"));
    }
    EXPECT_EQ(instances.Count(), 8u);
    for (int i = 0; i < 8; i += 2) instances.Close("i" + std::to_string(i));
    EXPECT_EQ(instances.Count(), 4u);
  }  // the others go with the table
  ExpectNothingLeft();
}

}  // namespace
}  // namespace bridge
