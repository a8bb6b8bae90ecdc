// The bridge's messages as the browser gets them: in parts that join back
// to the message, each part's message valid JSON below the browser's limit
// whatever the text holds, and the bridge's close passed on or, unreadable,
// turned into 1006.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "relay/MessagesToBrowser.h"
#include "tests/relay/Base64Decoding.h"

namespace relay {
namespace {

using Json = nlohmann::json;

// messageSize is the length of the whole JSON message, escapes and field names included, while
// data is the decoded text. The two can differ widely, and each has its own limit.
struct ReceivedPart {
  std::string data;
  bool more = false;
  size_t messageSize = 0;
};

// Every message sent, each checked to be one the browser takes: valid JSON
// below its limit, of the type expected, with a string and a flag.
std::vector<ReceivedPart> PartsOf(bool (*sendParts)(std::string_view, const SendToBrowser&), std::string_view message,
                          const char* type) {
  // The messages are collected first and judged afterwards, so the callback always answers true
  // and the sender is never stopped halfway.
  std::vector<std::string> sent;
  EXPECT_TRUE(sendParts(message, [&sent](const std::string& json) {
    sent.push_back(json);
    return true;
  }));
  std::vector<ReceivedPart> parts;
  for (const std::string& json : sent) {
    EXPECT_LT(json.size(), kMaxMessageToBrowser);
    // With exceptions off, text that does not parse gives a discarded value, which is no object
    // and so fails the next check. That check has to begin with is_object, since value() throws on
    // anything else.
    const Json parsed = Json::parse(json, nullptr, false);
    if (!parsed.is_object() || parsed.size() != 3 || parsed.value("type", "") != type ||
        !parsed["data"].is_string() || !parsed["more"].is_boolean()) {
      ADD_FAILURE() << "not a " << type << " part: " << json.substr(0, 200);
      return parts;
    }
    parts.push_back({parsed["data"].get<std::string>(), parsed["more"].get<bool>(), json.size()});
  }
  // Holds for an empty message too: it still goes as one part, or the page would never learn of
  // it.
  EXPECT_FALSE(parts.empty());
  // With three parts the flags must read true, true, false; the receiver knows the message's end
  // by the false alone.
  for (size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(parts[i].more, i + 1 < parts.size()) << "part " << i;
  return parts;
}

std::string Repeated(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// 3 MiB of text with characters of two, three and four bytes lying across
// the places where parts of 256 KiB would cut.
std::string TextWithCharactersAcrossCuts() {
  std::string text(3u << 20, 'a');
  const char* characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xE2\x82\xAC", "\xF0\x9F\x93\xB7",
                              "\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7"};
  // For the last entry, 3, the four-byte character starts three bytes before the sixth multiple of
  // kMaxTextPart and ends one byte after it.
  const size_t before[] = {1, 1, 2, 1, 2, 3};  // bytes of it before the cut
  for (size_t i = 0; i < 6; ++i) {
    const std::string character = characters[i];
    // Replaces as many bytes as it puts in, so the text keeps its size and the later offsets stay
    // right.
    text.replace((i + 1) * kMaxTextPart - before[i], character.size(), character);
  }
  return text;
}

TEST(MessagesToBrowser, ATextComesInPartsThatJoinBackToItByteForByte) {
  const struct {
    const char* name;
    std::string text;
    // False for the row that mixes characters of very different escaped lengths; there only the
    // joined text and the upper limits are checked.
    bool fillsParts;  // every part but the last as large as the limits allow
  } table[] = {
      {"empty", "", true},
      {"short", R"({"type":"result","id":1,"value":{"type":"int32","value":0}})", true},
      {"exactly one part", std::string(kMaxTextPart, 'a'), true},
      {"one byte more", std::string(kMaxTextPart + 1, 'a'), true},
      {"characters across the cuts", TextWithCharactersAcrossCuts(), true},
      {"quotes and backslashes, twice as long escaped", Repeated("\"\\", 300 << 10), true},
      {"control characters, six times as long escaped", std::string(1u << 20, '\x01'), true},
      {"control characters among four-byte characters", Repeated("\x1F\xF0\x9F\x93\xB7\n\"", 200 << 10), false},
      {"a character of four bytes after another", Repeated("\xF0\x9F\x93\xB7", 300 << 10), true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    const std::vector<ReceivedPart> parts = PartsOf(SendTextParts, row.text, "text");
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_LE(parts[i].data.size(), kMaxTextPart) << "part " << i;
      // Cut no shorter than a character's bytes below what the part may hold.
      if (row.fillsParts && i + 1 < parts.size()) {
        EXPECT_TRUE(parts[i].data.size() + 3 >= kMaxTextPart || parts[i].messageSize + 64 > kMaxMessageToBrowser)
            << "part " << i << " of " << parts[i].data.size() << " bytes, its message " << parts[i].messageSize;
      }
      joined += parts[i].data;
    }
    // A part cut inside a character would have come as U+FFFD.
    EXPECT_TRUE(joined == row.text) << joined.size() << " bytes for " << row.text.size();
  }
}

// A text passed on while it arrives, in pieces of any size: the very
// messages of the whole text, with no more than a part held back.
TEST(MessagesToBrowser, ATextPassedOnWhileItArrivesGoesInTheSamePartsAsWhole) {
  // The last text holds bytes that are not UTF-8, so streaming has to treat those as the whole
  // text does as well.
  const std::string texts[] = {"", R"({"type":"result","id":1})", std::string(kMaxTextPart, 'Q'),
                               TextWithCharactersAcrossCuts(), Repeated("\"\\", 300 << 10),
                               Repeated("\x1F\xF0\x9F\x93\xB7\n\"", 100 << 10), "ab\xB2\xE2z"};
  for (const std::string& text : texts) {
    std::vector<std::string> whole;
    ASSERT_TRUE(SendTextParts(text, [&](const std::string& json) { whole.push_back(json); return true; }));
    // 65536 goes evenly into a part, 100003 lets the pieces end at odd places, and 1 MiB brings
    // several parts' worth at once.
    for (size_t piece : {size_t{65536}, size_t{100003}, size_t{1} << 20}) {
      std::vector<std::string> streamed;
      const SendToBrowser keep = [&](const std::string& json) { streamed.push_back(json); return true; };
      std::string pending;
      size_t sent = 0;
      for (size_t at = 0; at < text.size(); at += piece) {
        pending.append(text, at, piece);
        // The false says that more text may follow. What can not be settled yet, such as whether a
        // part is the last or where a character ends, must stay in pending.
        ASSERT_TRUE(SendTextPartsSoFar(pending, false, &sent, keep));
        // sent counts the bytes of pending that have gone, so exactly those are dropped and the
        // rest leads the next piece.
        pending.erase(0, sent);
        EXPECT_LE(pending.size(), kMaxTextPart + piece);
      }
      // For the empty text the loop never runs, so this call alone must send its single empty
      // part.
      ASSERT_TRUE(SendTextPartsSoFar(pending, true, &sent, keep));
      EXPECT_EQ(sent, pending.size());
      EXPECT_TRUE(streamed == whole) << text.size() << " bytes in pieces of " << piece << ": " << streamed.size()
                                     << " messages for " << whole.size();
    }
  }
}

// The sender must put U+FFFD in place of bad bytes itself, or the JSON would not be valid. Each
// stray byte becomes one replacement of three bytes, so 1 MiB arrives as 3 MiB. A character cut
// off after two of its bytes becomes one replacement, not two, and the plain "(" after a lone lead
// byte survives.
TEST(MessagesToBrowser, BytesOfATextThatAreNotUtf8ArriveAsReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  const struct {
    const char* name;
    std::string text;
    std::string arrives;
  } table[] = {
      {"bytes that begin nothing", std::string(1u << 20, '\xFF'), Repeated(replacement, 1u << 20)},
      {"continuation bytes alone", std::string(600u << 10, '\x80'), Repeated(replacement, 600u << 10)},
      {"a character cut off at the end", "abc\xE2\x82", "abc" + replacement},
      {"a lead byte before plain text", "\xE2(x", replacement + "(x"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    std::string joined;
    for (const ReceivedPart& part : PartsOf(SendTextParts, row.text, "text")) joined += part.data;
    EXPECT_TRUE(joined == row.arrives) << joined.size() << " bytes for " << row.arrives.size();
  }
}

// The same bytes on each run, so a failure can be repeated. They are taken from bits 23 to 30 of
// the state, because the low bits of such a generator repeat after short cycles.
std::string Bytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 23);
  }
  return bytes;
}

TEST(MessagesToBrowser, ABinaryMessageComesAsBase64PartsOfWholeGroups) {
  // Four Base64 characters carry three bytes. A part of whole groups therefore needs no padding
  // unless it is the last, which is what lets the parts be joined as they are.
  const size_t bytesPerPart = kMaxBase64Part / 4 * 3;
  // The sizes lie around the edges: none, each remainder of a group, and just below, at and above
  // a full part. The last gives two full parts and a third of two bytes, which ends in one padding
  // sign.
  for (size_t size : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, bytesPerPart - 1, bytesPerPart, bytesPerPart + 1,
                      2 * bytesPerPart + 2}) {
    SCOPED_TRACE(size);
    const std::string bytes = Bytes(size);
    const std::vector<ReceivedPart> parts = PartsOf(SendBinaryParts, bytes, "binary");
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i + 1 < parts.size()) {
        EXPECT_EQ(parts[i].data.size(), kMaxBase64Part) << "part " << i;
      }
      EXPECT_LE(parts[i].data.size(), kMaxBase64Part) << "part " << i;
      joined += parts[i].data;
    }
    // The parts joined are one Base64 text: padding only at its end.
    bool valid = false;
    // The decoder stops at the first padding sign, so padding in an inner part would both clear
    // valid and lose the bytes after it.
    EXPECT_TRUE(DecodeBase64(joined, &valid) == bytes);
    EXPECT_TRUE(valid);
  }
}

TEST(MessagesToBrowser, PartsStopAtTheFirstThatCanNotGo) {
  for (auto sendParts : {SendTextParts, SendBinaryParts}) {
    int calls = 0;
    const std::string message(3u << 20, 'a');
    // The callback accepts the first part and refuses the second. The count staying at 2 shows
    // that no third was tried, and the refusal has to come back as false.
    EXPECT_FALSE(sendParts(message, [&calls](const std::string&) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
  }
}

TEST(MessagesToBrowser, TheBridgesCloseIsPassedOnOrTurnedInto1006) {
  const char* const unreadable = "could not be read";
  // Codes from 1000 to 4999 are taken, so 999 and 5000 mark the edges. 1000.5 must not be rounded
  // into range, and 18446744073709551615, the largest unsigned 64-bit number, must not wrap when
  // narrowed to an int. A missing reason is allowed and becomes empty, but one that is not a
  // string, or is 5000 characters long, makes the whole close unreadable.
  const struct {
    std::string payload;
    int code;
    const char* reason;  // for 1006 from an unreadable close: words of it
  } table[] = {
      {R"({"code":1000,"reason":"the page closed it"})", 1000, "the page closed it"},
      {R"({"reason":"limit","code":1008})", 1008, "limit"},
      {R"({"code":4999})", 4999, ""},
      {R"({"code":1011,"reason":"caf\u00e9 \"x\""})", 1011, "caf\xC3\xA9 \"x\""},
      {"", 1006, unreadable},
      {"bye", 1006, unreadable},
      {R"([1000,"bye"])", 1006, unreadable},
      {R"({"reason":"no code"})", 1006, unreadable},
      {R"({"code":"1000","reason":"bye"})", 1006, unreadable},
      {R"({"code":1000.5,"reason":"bye"})", 1006, unreadable},
      {R"({"code":999,"reason":"bye"})", 1006, unreadable},
      {R"({"code":5000,"reason":"bye"})", 1006, unreadable},
      {R"({"code":18446744073709551615,"reason":"bye"})", 1006, unreadable},
      {R"({"code":1000,"reason":7})", 1006, unreadable},
      {"{\"code\":1000,\"reason\":\"\xFF\"}", 1006, unreadable},
      {R"({"code":1000,"reason":")" + std::string(5000, 'r') + "\"}", 1006, unreadable},
  };
  for (const auto& row : table) {
    const std::string message = CloseMessageFromBridge(row.payload);
    const Json close = Json::parse(message, nullptr, false);
    ASSERT_TRUE(close.is_object()) << message;
    EXPECT_EQ(close.size(), 3u) << message;
    EXPECT_EQ(close.value("type", ""), "close");
    EXPECT_EQ(close.value("code", 0), row.code) << row.payload;
    const std::string reason = close.value("reason", "?");
    // Here 1006 always stands for an unreadable close, whose sentence is searched for a few words;
    // a reason passed on must match exactly.
    if (row.code == 1006) {
      EXPECT_NE(reason.find(row.reason), std::string::npos) << row.payload << ": " << reason;
    } else {
      EXPECT_EQ(reason, row.reason);
    }
  }
}

TEST(MessagesToBrowser, TheRelaysOwnCloseHoldsItsReasonAsText) {
  // Quotes, a backslash and a two-byte character: put into the JSON without escaping, the quotes
  // alone would break it.
  const std::string reason = "the \"open\" message's \"origin\" is not a string \\ \xC3\xA9";
  const Json close = Json::parse(CloseMessage(1002, reason), nullptr, false);
  // Objects are compared by their fields, so the order in which the message writes them does not
  // matter.
  EXPECT_EQ(close, Json({{"type", "close"}, {"code", 1002}, {"reason", reason}}));
}

}  // namespace
}  // namespace relay
