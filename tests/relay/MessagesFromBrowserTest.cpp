// The extension's messages: an open with the origin first and once, then
// texts, their values decoded from the JSON; anything else refused with a
// sentence that names what was wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relay/MessagesFromBrowser.h"

namespace relay {
namespace {

using Type = MessageFromBrowser::Type;

// The shortest way past the rule that an open comes first; the refusal table uses it both to
// prepare a reader and as the forbidden second open.
const char kOpen[] = R"({"type":"open","origin":"https://bank.example"})";

TEST(MessagesFromBrowser, AnOpenThenTextsAreTakenWithTheirValuesDecoded) {
  // The value with the escapes is given its length, 14, because it holds a zero byte: 3 for "caf",
  // 2 for the accented letter, 4 for the surrogate pair's character, and one each for three
  // spaces, the zero and the backslash. Without the length the string would end at the zero.
  const struct {
    std::string json;
    Type type;
    std::string value;
  } table[] = {
      {R"({"origin":"http:\/\/localhost:8000","type":"open"})", Type::Open, "http://localhost:8000"},
      {R"({"type":"text","data":"{\"type\":\"hello\",\"versions\":[1]}"})", Type::Text,
       R"({"type":"hello","versions":[1]})"},
      {R"({"type":"text","data":""})", Type::Text, ""},
      // Escapes become the UTF-8 they stand for, a surrogate pair included.
      {R"({"type":"text","data":"caf\u00e9 \ud83d\udcf7 \u0000 \\"})", Type::Text,
       std::string("caf\xC3\xA9 \xF0\x9F\x93\xB7 \0 \\", 14)},
      // Fields the relay does not read are left alone, however nested.
      {R"({"data":"x","more":false,"extra":{"type":"open","data":[1,{"data":2}]},"type":"text"})", Type::Text, "x"},
      {" {\"type\" : \"text\" , \"data\" : \"\xE2\x82\xAC\"}\n", Type::Text, "\xE2\x82\xAC"},
  };
  // One reader takes every row, so the order of the table matters: the first row is the open, and
  // the texts after it would be refused without it. A second open could not be added here.
  MessagesFromBrowser rules;
  for (const auto& row : table) {
    MessageFromBrowser message;
    std::string error;
    ASSERT_TRUE(rules.Read(row.json, &message, &error)) << row.json << ": " << error;
    EXPECT_EQ(message.type, row.type) << row.json;
    EXPECT_EQ(message.value, row.value) << row.json;
  }
}

// The rows cover three kinds of refusal: input that is not JSON, fields that are missing, doubled
// or of the wrong type, and messages that come out of order. Types are matched by case, so "Open"
// is as unknown as "shout".
TEST(MessagesFromBrowser, WhatBreaksTheRulesIsRefusedWithWhatWasWrong) {
  const struct {
    std::vector<std::string> before;  // taken first
    std::string json;
    // Only a part of the sentence, looked for anywhere in the error, so the wording around it may
    // change. In the row that breaks off at byte 30, the object takes 28 bytes, the space is the
    // 29th and the stray x the 30th.
    const char* reason;
  } table[] = {
      {{}, "", "not JSON"},
      // Counted from 1: "t" may begin true, "y" may not.
      {{}, "{type:\"open\"}", "not JSON (it breaks off at byte 3)"},
      {{}, R"({"type":"open","origin":"a"} x)", "not JSON (it breaks off at byte 30)"},
      {{}, "{\"type\":\"open\",\"origin\":\"\xFF\"}", "not JSON"},
      {{}, R"({"type":"open","origin":"a")", "not JSON"},
      {{}, "[1]", "not an object"},
      {{}, R"("open")", "not an object"},
      {{}, "null", "not an object"},
      {{}, "5", "not an object"},
      {{}, R"({"origin":"https://bank.example"})", "has no \"type\""},
      {{}, R"({"type":1,"origin":"https://bank.example"})", "\"type\" is not a string"},
      {{}, R"({"type":{"name":"open"}})", "\"type\" is not a string"},
      {{}, R"({"type":"shout"})", "type \"shout\" is none the relay knows"},
      {{}, R"({"type":"Open","origin":"https://bank.example"})", "type \"Open\" is none"},
      {{}, R"({"type":"open"})", "\"open\" message has no \"origin\""},
      {{}, R"({"type":"open","origin":5})", "\"open\" message's \"origin\" is not a string"},
      {{}, R"({"type":"open","origin":null})", "\"origin\" is not a string"},
      {{}, R"({"type":"open","origin":""})", "\"origin\" is empty"},
      {{}, R"({"type":"open","type":"text","origin":"a"})", "the field \"type\" twice"},
      {{}, R"({"type":"text","data":"{}"})", "\"text\" message before the \"open\""},
      {{kOpen}, kOpen, "a second \"open\""},
      {{kOpen}, R"({"type":"text"})", "\"text\" message has no \"data\""},
      {{kOpen}, R"({"type":"text","data":["a"]})", "\"data\" is not a string"},
      {{kOpen}, R"({"type":"text","data":{"a":"b"}})", "\"data\" is not a string"},
      {{kOpen}, R"({"type":"text","data":"a","data":"b"})", "the field \"data\" twice"},
      {{kOpen}, R"({"type":"text","data":"a")", "not JSON"},
      {{kOpen}, R"({"type":"close","code":1000})", "type \"close\" is none"},
  };
  for (const auto& row : table) {
    // A fresh reader for each row, so that an open taken for one row can not satisfy or break the
    // order in the next.
    MessagesFromBrowser rules;
    MessageFromBrowser message;
    std::string error;
    // A fatal check: were the preparing message refused, the row would fail for the wrong reason.
    for (const std::string& json : row.before) ASSERT_TRUE(rules.Read(json, &message, &error)) << error;
    EXPECT_FALSE(rules.Read(row.json, &message, &error)) << row.json;
    EXPECT_NE(error.find(row.reason), std::string::npos) << row.json << ": " << error;
  }
}

// The type comes from outside and may be of any length, so the error must quote only its
// beginning. A cut at exactly 40 bytes would leave the first byte of the three-byte character
// behind and make the error invalid UTF-8.
TEST(MessagesFromBrowser, AnUnknownTypeIsNamedCutShortBetweenCharacters) {
  // 39 ASCII bytes, then a character of three whose bytes run past 40.
  const std::string type = std::string(39, 't') + "\xE2\x82\xAC" + std::string(1 << 20, 'u');
  const std::string json = "{\"type\":\"" + type + "\"}";
  MessagesFromBrowser rules;
  MessageFromBrowser message;
  std::string error;
  EXPECT_FALSE(rules.Read(json, &message, &error));
  // The quoted name stops after the 39 letters, one byte short of 40, and the dots stand inside
  // the quotes.
  EXPECT_NE(error.find("\"" + std::string(39, 't') + "...\""), std::string::npos) << error;
  // The type alone is over a mebibyte, so a small error shows that none of its tail was copied in.
  EXPECT_LT(error.size(), 200u);
}

}  // namespace
}  // namespace relay
