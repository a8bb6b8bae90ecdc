// npvistrel-relay.exe run as the browser runs it, against a bridge that the
// test plays on the user's pipe: a page's connection carried both ways,
// and every way it can end, each with the close the browser gets and the
// exit code.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bridge/pipe/PipeFrames.h"
#include "bridge/pipe/PipeName.h"
#include "relay/NativeMessageFraming.h"
#include "relay/RelayExitCodes.h"
#include "tests/relay/Base64Decoding.h"
#include "tests/relay/FakeBridge.h"
#include "tests/relay/RelayProcess.h"

namespace relay {
namespace {

using bridge::pipe::FormatFrame;
using bridge::pipe::FrameKind;
using Json = nlohmann::json;

const char kOpen[] = R"({"type":"open","origin":"https://bank.example"})";
// The most that the data of one part may hold, counted after the JSON is parsed: 262144 bytes of
// text, or 786432 Base64 characters, which stand for 589824 bytes.
const size_t kTextPart = 256 << 10;
const size_t kBase64Part = 768 << 10;

// A bare little-endian length without a body, so that a test can announce bytes that never come:
// 67108865 gives 01 00 00 04.
std::string LengthField(uint32_t length) {
  return std::string{static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                     static_cast<char>((length >> 16) & 0xFF), static_cast<char>(length >> 24)};
}

std::string Utf8(const std::wstring& text) {
  std::string utf8;
  for (wchar_t c : text) utf8.push_back(static_cast<char>(c));  // a pipe's name is ASCII
  return utf8;
}

// The next message of the relay, parsed; a discarded value when none came.
Json NextMessage(RelayProcess& relay) {
  std::string json;
  const RelayProcess::Got got = relay.Next(&json);
  EXPECT_EQ(got, RelayProcess::Got::Message) << (got == RelayProcess::Got::Ended ? "its output ended" : "none came");
  if (got != RelayProcess::Got::Message) return Json(Json::value_t::discarded);
  EXPECT_LT(json.size(), 1000000u) << "above the browser's limit";
  // With exceptions off, output that is not JSON gives a discarded value instead of throwing. The
  // parser also refuses ill-formed UTF-8, so a part that ends inside a character fails here.
  return Json::parse(json, nullptr, false);
}

// The relay's last message is the close expected, nothing follows it, and
// the relay ends with `exitCode`.
void ExpectClose(RelayProcess& relay, int code, const std::string& reasonWords, DWORD exitCode) {
  const Json close = NextMessage(relay);
  EXPECT_EQ(close.value("type", ""), "close") << close;
  EXPECT_EQ(close.value("code", 0), code) << close;
  EXPECT_NE(close.value("reason", "").find(reasonWords), std::string::npos) << close;
  std::string after;
  // The output must end right after the close. Next waits for that end, so a late extra message is
  // caught as well, and its text is shown.
  EXPECT_EQ(relay.Next(&after), RelayProcess::Got::Ended) << after;
  DWORD exited = 0;
  // A failed ASSERT leaves only this helper; the calling test goes on after it.
  ASSERT_TRUE(relay.Exited(&exited)) << "the relay did not end";
  EXPECT_EQ(exited, exitCode);
}

// Starts a relay whose open the bridge has taken.
bool Connect(FakeBridge& bridge, RelayProcess& relay, std::string* openPayload = nullptr) {
  // The order matters: the pipe has to exist before the relay gets its open, or it reports that no
  // bridge is running, and Accept comes after the open because the relay connects only once it has
  // one.
  if (!bridge.Listening() || !relay.Started() || !relay.Send(kOpen) || !bridge.Accept()) return false;
  FrameKind kind = FrameKind::Text;
  std::string payload;
  if (bridge.Next(&kind, &payload) != FakeBridge::Read::Frame || kind != FrameKind::Open) return false;
  if (openPayload != nullptr) *openPayload = payload;
  return true;
}

// Joins the parts of one message of the bridge, checking each as it comes.
std::string JoinParts(RelayProcess& relay, const char* type, size_t mostPerPart, size_t* parts) {
  // Parts are joined until one says that no more follow. A part of the wrong type or shape fails
  // the test and ends the joining, with what came so far as the result, so that the caller does
  // not wait for a last part that may never come.
  std::string joined;
  *parts = 0;
  for (;;) {
    const Json part = NextMessage(relay);
    if (part.value("type", "") != type || !part["data"].is_string() || !part["more"].is_boolean()) {
      ADD_FAILURE() << "not a " << type << " part: " << part.dump().substr(0, 200);
      return joined;
    }
    const std::string& data = part["data"].get_ref<const std::string&>();
    EXPECT_LE(data.size(), mostPerPart) << "part " << *parts;
    joined += data;
    ++*parts;
    if (!part["more"].get<bool>()) return joined;
  }
}

// 3 MiB whose characters of two, three and four bytes lie across the
// places where parts of 256 KiB would cut, among quotes and line ends.
std::string LargeText() {
  std::string text;
  while (text.size() < (3u << 20)) text += R"({"type":"string","value":"line\n"})";
  const char* characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x93\xB7"};
  // Each character takes the place of as many bytes as it has, so the text keeps its length. The
  // first starts at byte 262143 and runs on into 262144, so a cut after exactly 256 KiB would
  // split it; the other two lie in the same way at 524287 and 786431.
  for (size_t i = 0; i < 3; ++i) text.replace((i + 1) * kTextPart - 1, strlen(characters[i]), characters[i]);
  return text;
}

TEST(Relay, CarriesAPagesConnectionBothWays) {
  FakeBridge bridge;
  ASSERT_TRUE(bridge.Listening()) << "the pipe can not be made: is a bridge running?";
  RelayProcess relay;
  ASSERT_TRUE(relay.Started());

  // The origin reaches the bridge written anew, nothing else of the open.
  ASSERT_TRUE(relay.Send(R"({"type":"open","origin":"https:\/\/bank.\u0065xample","data":"not for the bridge"})"));
  ASSERT_TRUE(bridge.Accept());
  FrameKind kind = FrameKind::Text;
  std::string payload;
  ASSERT_EQ(bridge.Next(&kind, &payload), FakeBridge::Read::Frame);
  EXPECT_EQ(kind, FrameKind::Open);
  EXPECT_EQ(payload, R"({"origin":"https://bank.example"})");

  // The page's texts, two in one write, arrive as two frames in order.
  ASSERT_TRUE(relay.Write(FormatNativeMessage(R"({"type":"text","data":"{\"type\":\"hello\",\"versions\":[1]}"})") +
                          FormatNativeMessage(R"({"type":"text","data":"caf\u00e9 \"\\\n"})")));
  for (const std::string expected : {R"({"type":"hello","versions":[1]})", "caf\xC3\xA9 \"\\\n"}) {
    ASSERT_EQ(bridge.Next(&kind, &payload), FakeBridge::Read::Frame);
    EXPECT_EQ(kind, FrameKind::Text);
    EXPECT_EQ(payload, expected);
  }

  const std::string hello = R"({"type":"hello","version":1,"instance":"i3"})";
  ASSERT_TRUE(bridge.Send(FormatFrame(FrameKind::Text, hello)));
  // The bridge's JSON stays a string inside \"data\", and \"more\" is there even when a single
  // part holds the whole text.
  EXPECT_EQ(NextMessage(relay), Json({{"type", "text"}, {"data", hello}, {"more", false}}));

  const std::string large = LargeText();
  ASSERT_TRUE(bridge.Send(FormatFrame(FrameKind::Text, large)));
  size_t parts = 0;
  EXPECT_TRUE(JoinParts(relay, "text", kTextPart, &parts) == large) << "the parts do not join back";
  // At least 3145728 bytes in parts of at most 262144 need no fewer than 12 parts.
  EXPECT_GE(parts, 12u);

  // 1048577 bytes are 349525 groups of three and two bytes over, so their Base64 has 1398104
  // characters: more than the 786432 of one part, less than two parts full.
  std::string frame((1u << 20) + 1, '\0');  // Base64 of 1.33 MiB: two parts
  // A fixed pattern with zero bytes and bytes above 127 in it; it begins 0, 247, 238. Handling the
  // data as a C string or as text would change it.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>((i * 7919) >> 5);
  ASSERT_TRUE(bridge.Send(FormatFrame(FrameKind::Binary, frame)));
  bool valid = false;
  EXPECT_TRUE(DecodeBase64(JoinParts(relay, "binary", kBase64Part, &parts), &valid) == frame);
  EXPECT_TRUE(valid);
  EXPECT_EQ(parts, 2u);

  ASSERT_TRUE(bridge.Send(FormatFrame(FrameKind::Close, R"({"code":1000,"reason":"the page said goodbye"})")));
  ExpectClose(relay, 1000, "the page said goodbye", kEnded);
  EXPECT_EQ(bridge.Next(&kind, &payload), FakeBridge::Read::Ended);
}

// A browser that stops reading while the bridge sends on: the relay holds
// a bounded amount (its queue and a part) and stops reading the pipe, so
// that the bridge's writes wait; once the browser reads again, every text
// arrives whole and in order.
TEST(Relay, ABrowserThatStopsReadingHoldsTheRelayToABound) {
  FakeBridge bridge;
  RelayProcess relay;
  ASSERT_TRUE(Connect(bridge, relay));
  // The reader may already be waiting inside a read, so one more part can still be taken before
  // the pause holds.
  relay.PauseReading(true);
  // Measured once the relay is connected, so that the memory it needs just to run is not counted
  // as held data.
  const size_t before = relay.PrivateBytes();
  ASSERT_GT(before, 0u);
  constexpr int kTexts = 12;
  const auto text = [](int i) { return std::string(size_t{4} << 20, static_cast<char>('A' + i)); };
  std::atomic<int> sent{0};
  // The sends need a thread of their own, since they are expected to block while this one
  // measures. Only finished sends are counted, and the first that fails ends the loop.
  std::thread sending([&] {
    for (int i = 0; i < kTexts && bridge.Send(FormatFrame(FrameKind::Text, text(i))); ++i) ++sent;
  });
  Sleep(3000);
  // The difference is unsigned: should the second measurement fail and give 0, it wraps to a huge
  // value and fails the bound below instead of passing it.
  const size_t held = relay.PrivateBytes() - before;
  const int sentWhilePaused = sent;
  // Reading must go on before the sender is joined, or its blocked write would never finish. The
  // count above is taken first, as it rises again from here.
  relay.PauseReading(false);
  for (int i = 0; i < kTexts; ++i) {
    size_t parts = 0;
    const std::string joined = JoinParts(relay, "text", kTextPart, &parts);
    // Compared inside ASSERT_TRUE so that a failure prints the sizes and not two texts of 4 MiB.
    ASSERT_TRUE(joined == text(i)) << "text " << i << ": " << joined.size() << " bytes";
  }
  sending.join();
  // The bound is three of the twelve texts, so a relay that queued whatever the bridge offers
  // would go past it.
  EXPECT_LT(held, size_t{12} << 20) << "of 48 MiB sent at it";
  EXPECT_LT(sentWhilePaused, kTexts) << "the bridge's writes waited";
  EXPECT_EQ(sent, kTexts);
}

TEST(Relay, EndsWhenTheBridgeDoes) {
  // A close frame ends the relay with kEnded even if its payload can not be read; a bridge that
  // goes without one or breaks the frame format gives kBridgeLost. The raw rows are a four-byte
  // little-endian length and a kind byte, given with their size of 5 because they may hold zero
  // bytes. FF FF FF FF announces 4294967295 bytes that are never sent, so the length alone must be
  // enough to refuse it.
  const struct {
    const char* name;
    std::string bytes;  // the bridge's last; none: it hangs up
    int code;
    const char* reason;
    DWORD exitCode;
  } table[] = {
      {"a close", FormatFrame(FrameKind::Close, R"({"code":4000,"reason":"no hello within 5 s"})"), 4000,
       "no hello within 5 s", kEnded},
      {"a close that can not be read", FormatFrame(FrameKind::Close, "{}"), 1006, "could not be read", kEnded},
      {"the pipe closing without a close", "", 1006, "the npVistrel bridge closed the connection", kBridgeLost},
      {"a frame of an unknown kind", std::string("\x01\x00\x00\x00\x09", 5), 1006, "unknown kind (9)", kBridgeLost},
      {"a frame too large", std::string("\xFF\xFF\xFF\xFF\x02", 5), 1006, "more than the", kBridgeLost},
      {"an open", FormatFrame(FrameKind::Open, R"({"origin":"https://bank.example"})"), 1006, "open frame",
       kBridgeLost},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    // Declared before the relay so that it is destroyed after it, when the relay's process has
    // gone.
    FakeBridge bridge;
    RelayProcess relay;
    ASSERT_TRUE(Connect(bridge, relay));
    if (row.bytes.empty()) {
      bridge.HangUp();
    } else {
      ASSERT_TRUE(bridge.Send(row.bytes));
    }
    ExpectClose(relay, row.code, row.reason, row.exitCode);
    FrameKind kind = FrameKind::Text;
    std::string payload;
    // Where the bridge still has its end, it must see the relay leave the pipe without sending a
    // frame first.
    if (!row.bytes.empty()) {
      EXPECT_EQ(bridge.Next(&kind, &payload), FakeBridge::Read::Ended);
    }
  }
}

TEST(Relay, SaysSoWhenTheBridgeCanNotBeReached) {
  const std::string pipe = Utf8(bridge::pipe::RelayPipeName());
  ASSERT_FALSE(pipe.empty());
  {
    SCOPED_TRACE("no bridge");
    RelayProcess relay;
    // The relay tries the pipe only when it gets an open, so without this message it would report
    // nothing.
    ASSERT_TRUE(relay.Send(kOpen));
    ExpectClose(relay, 1006, "the npVistrel bridge is not running (there is no pipe " + pipe + ")",
                kBridgeUnreachable);
  }
  {
    SCOPED_TRACE("every instance of the pipe taken");
    FakeBridge bridge;
    ASSERT_TRUE(bridge.Listening());
    // The test itself takes the bridge's instance as a client. The relay then finds the pipe but
    // no free instance, and must call the bridge busy, not missing. The handle stays open until
    // the close has been checked, since letting go of it earlier could change the outcome.
    HANDLE other = CreateFileW(bridge::pipe::RelayPipeName().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(bridge.Accept());
    RelayProcess relay;
    ASSERT_TRUE(relay.Send(kOpen));
    ExpectClose(relay, 1006, "the npVistrel bridge is busy: its pipe " + pipe, kBridgeUnreachable);
    CloseHandle(other);
  }
}

TEST(Relay, EndsQuietlyWhenTheBrowserClosesThePort) {
  const struct {
    const char* name;
    bool opens;
    std::vector<std::string> texts;
  } table[] = {
      {"before the open", false, {}},
      {"after the open", true, {}},
      {"after texts", true, {"{\"type\":\"hello\"}", "{\"type\":\"call\",\"id\":1}"}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    FakeBridge bridge;
    RelayProcess relay;
    if (row.opens) {
      ASSERT_TRUE(Connect(bridge, relay));
    } else {
      ASSERT_TRUE(relay.Started());
    }
    for (const std::string& text : row.texts) ASSERT_TRUE(relay.Send(Json({{"type", "text"}, {"data", text}}).dump()));
    // Closed right after the texts, perhaps before the relay has read them: what was written
    // before the end must still reach the bridge, in order and ahead of the pipe's end.
    relay.CloseInput();
    FrameKind kind = FrameKind::Text;
    std::string payload;
    for (const std::string& text : row.texts) {
      ASSERT_EQ(bridge.Next(&kind, &payload), FakeBridge::Read::Frame);
      EXPECT_EQ(payload, text);
    }
    if (row.opens) {
      EXPECT_EQ(bridge.Next(&kind, &payload), FakeBridge::Read::Ended) << "the relay's end of the pipe";
    }
    std::string json;
    // The port is gone, so the output must end without a close message.
    EXPECT_EQ(relay.Next(&json), RelayProcess::Got::Ended) << json;
    DWORD exited = 0;
    ASSERT_TRUE(relay.Exited(&exited));
    EXPECT_EQ(exited, static_cast<DWORD>(kEnded));
    if (!row.opens) {
      EXPECT_FALSE(bridge.ClientCame()) << "the relay connected without an open";
    }
  }
}

TEST(Relay, EndsWith1002WhenTheExtensionBreaksTheRules) {
  // Except where thenCloses is set, the input stays open, so the relay must refuse on the bytes it
  // has and not wait for more. The length of 67108865 is one above the limit and has no body,
  // which shows that the check comes before the body is read. In the rows cut short, the reason
  // counts what arrived: {\"type\" is 7 of the 100 bytes announced.
  const struct {
    const char* name;
    bool opensFirst;
    std::string bytes;
    bool thenCloses;  // the browser closes the port after the bytes
    const char* reason;
  } table[] = {
      {"a length of 0", false, LengthField(0), false, "length 0"},
      {"a length over 64 MiB, its body never sent", false, LengthField((64u << 20) + 1), false,
       "67108865 bytes, more than the 67108864"},
      {"a length of 4 GiB", false, LengthField(0xFFFFFFFFu), false, "4294967295 bytes"},
      {"the input ending inside a length", false, std::string("\x05\x00", 2), true,
       "inside a message's length (2 of its 4 bytes came)"},
      {"the input ending inside a body", false, LengthField(100) + "{\"type\"", true,
       "inside a message (7 of its 100 bytes came)"},
      {"bytes that are not JSON", false, FormatNativeMessage("open"), false, "is not JSON"},
      {"JSON that is no object", false, FormatNativeMessage(R"(["open"])"), false, "not an object"},
      {"no type", false, FormatNativeMessage(R"({"origin":"https://bank.example"})"), false, "has no \"type\""},
      {"an unknown type", false, FormatNativeMessage(R"({"type":"hello"})"), false, "type \"hello\" is none"},
      {"an open without its origin", false, FormatNativeMessage(R"({"type":"open"})"), false, "has no \"origin\""},
      {"an origin that is no string", false, FormatNativeMessage(R"({"type":"open","origin":["https://a.example"]})"),
       false, "\"origin\" is not a string"},
      {"a text before the open", false, FormatNativeMessage(R"({"type":"text","data":"{}"})"), false,
       "before the \"open\""},
      {"a second open", true, FormatNativeMessage(kOpen), false, "a second \"open\""},
      {"a text without its data", true, FormatNativeMessage(R"({"type":"text"})"), false, "has no \"data\""},
      {"data that is no string", true, FormatNativeMessage(R"({"type":"text","data":42})"), false,
       "\"data\" is not a string"},
      {"a length over 64 MiB after the open", true, LengthField(0x7FFFFFFFu), false, "more than the"},
      {"the input ending inside a body after the open", true, LengthField(10) + "{", true,
       "inside a message (1 of its 10 bytes came)"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    FakeBridge bridge;
    RelayProcess relay;
    if (row.opensFirst) {
      ASSERT_TRUE(Connect(bridge, relay));
    } else {
      ASSERT_TRUE(relay.Started());
    }
    ASSERT_TRUE(relay.Write(row.bytes));
    if (row.thenCloses) relay.CloseInput();
    ExpectClose(relay, 1002, row.reason, kBrowserBrokeRules);
    FrameKind kind = FrameKind::Text;
    std::string payload;
    if (row.opensFirst) {
      // The bridge sees only the pipe's end: the message that broke the rules is not passed on,
      // nor is a frame made of it.
      EXPECT_EQ(bridge.Next(&kind, &payload), FakeBridge::Read::Ended) << "nothing reaches the bridge";
    } else {
      EXPECT_FALSE(bridge.ClientCame()) << "the relay connected without an open";
    }
  }
}

}  // namespace
}  // namespace relay
