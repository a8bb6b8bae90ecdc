// The browser's native messages: read back whatever pieces the bytes come
// in, a length out of bounds refused before its body is read, and an input
// that ends inside a message told apart from one that ends between two.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "relay/NativeMessageFraming.h"

namespace relay {
namespace {

std::string LengthField(uint32_t length) {
  return std::string{static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                     static_cast<char>((length >> 16) & 0xFF), static_cast<char>(length >> 24)};
}

struct Reading {
  std::vector<std::string> messages;
  std::string error;     // the reader's, when it refused the input
  std::string endError;  // the reader's at the end of the input
};

// Feeds `bytes` to a reader `piece` bytes at a time.
Reading ReadAll(const std::string& bytes, size_t piece) {
  Reading reading;
  NativeMessageReader reader;
  for (size_t at = 0; at < bytes.size();) {
    const size_t size = std::min(piece, bytes.size() - at);
    size_t used = 0;
    const NativeMessageReader::Status status = reader.Add(bytes.data() + at, size, &used);
    at += used;
    if (status == NativeMessageReader::Status::Malformed) {
      reading.error = reader.Error();
      return reading;
    }
    if (status == NativeMessageReader::Status::Message) reading.messages.push_back(reader.Message());
  }
  reading.endError = reader.EndError();
  return reading;
}

TEST(NativeMessageFraming, TheLengthIsFourBytesLittleEndianBeforeTheText) {
  const std::string text(0x0102 + 3, 'a');
  EXPECT_EQ(FormatNativeMessage(text), std::string("\x05\x01\x00\x00", 4) + text);
  EXPECT_EQ(FormatNativeMessage("{}"), std::string("\x02\x00\x00\x00{}", 6));
}

TEST(NativeMessageFraming, MessagesComeBackWhateverPiecesTheyArriveIn) {
  const std::vector<std::string> sent = {R"({"type":"open","origin":"https://bank.example"})", "x",
                                         std::string(70000, 'd'), "{}"};
  std::string bytes;
  for (const std::string& message : sent) bytes += FormatNativeMessage(message);
  for (size_t piece : {size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{4096}, bytes.size()}) {
    const Reading reading = ReadAll(bytes, piece);
    EXPECT_EQ(reading.error, "") << piece;
    EXPECT_EQ(reading.messages, sent) << piece;
    EXPECT_EQ(reading.endError, "") << piece << ": the input ended between two messages";
  }
}

TEST(NativeMessageFraming, ALengthOutOfBoundsIsRefusedBeforeItsBody) {
  const struct {
    uint32_t length;
    const char* reason;
  } table[] = {
      {0, "length 0"},
      {static_cast<uint32_t>(kMaxMessageFromBrowser + 1), "more than the 67108864"},
      {0xFFFFFFFFu, "4294967295 bytes, more than"},
  };
  for (const auto& row : table) {
    // A message before it is read; the refused one's length comes alone,
    // with no body: the reader must not wait for one.
    const std::string bytes = FormatNativeMessage("{}") + LengthField(row.length);
    NativeMessageReader reader;
    size_t used = 0;
    ASSERT_EQ(reader.Add(bytes.data(), bytes.size(), &used), NativeMessageReader::Status::Message);
    EXPECT_EQ(reader.Add(bytes.data() + used, bytes.size() - used, &used), NativeMessageReader::Status::Malformed)
        << row.reason;
    EXPECT_NE(reader.Error().find(row.reason), std::string::npos) << reader.Error();
    EXPECT_EQ(reader.Add("{}", 2, &used), NativeMessageReader::Status::Malformed) << "it stays refused";
  }
  // The largest message allowed is taken.
  const std::string largest = LengthField(static_cast<uint32_t>(kMaxMessageFromBrowser));
  NativeMessageReader reader;
  size_t used = 0;
  EXPECT_EQ(reader.Add(largest.data(), largest.size(), &used), NativeMessageReader::Status::NeedMore);
  EXPECT_EQ(used, 4u);
}

TEST(NativeMessageFraming, AnInputEndingInsideAMessageSaysWhatItCutOff) {
  const std::string whole = FormatNativeMessage("{}");
  const struct {
    std::string bytes;
    const char* endError;  // empty: a clean end
  } table[] = {
      {"", ""},
      {whole, ""},
      {whole + whole, ""},
      {whole + std::string("\x0A\x00", 2), "inside a message's length (2 of its 4 bytes came)"},
      {LengthField(10) + "{\"a", "inside a message (3 of its 10 bytes came)"},
      {LengthField(10), "inside a message (0 of its 10 bytes came)"},
  };
  for (const auto& row : table) {
    const Reading reading = ReadAll(row.bytes, 2);
    EXPECT_EQ(reading.error, "");
    if (*row.endError == '\0') {
      EXPECT_EQ(reading.endError, "") << row.bytes.size() << " bytes";
    } else {
      EXPECT_NE(reading.endError.find(row.endError), std::string::npos) << reading.endError;
    }
  }
}

}  // namespace
}  // namespace relay
