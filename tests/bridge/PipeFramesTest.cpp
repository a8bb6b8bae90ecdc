// The frames of the bridge's pipe: read back whatever pieces the bytes come
// in, and a stream that can not be a pipe's refused with its reason.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "bridge/pipe/PipeFrames.h"

namespace bridge {
namespace pipe {
namespace {

// Every frame in `bytes`, fed `piece` bytes at a time.
std::vector<std::pair<FrameKind, std::string>> ReadAll(const std::string& bytes, size_t piece, std::string* error) {
  std::vector<std::pair<FrameKind, std::string>> frames;
  FrameReader reader;
  for (size_t at = 0; at < bytes.size();) {
    const size_t size = std::min(piece, bytes.size() - at);
    size_t offset = 0;
    while (offset < size) {
      size_t used = 0;
      const FrameReader::Status status = reader.Add(bytes.data() + at + offset, size - offset, &used);
      offset += used;
      if (status == FrameReader::Status::Malformed) {
        *error = reader.Error();
        return frames;
      }
      if (status == FrameReader::Status::Frame) frames.emplace_back(reader.Kind(), reader.Payload());
      if (status == FrameReader::Status::NeedMore) break;
    }
    at += size;
  }
  return frames;
}

TEST(PipeFrames, FramesComeBackWhateverPiecesTheyArriveIn) {
  const std::string big(300000, 'x');
  const std::string bytes = FormatFrame(FrameKind::Open, R"({"origin":"https://bank.example"})") +
                            FormatFrame(FrameKind::Text, "") + FormatFrame(FrameKind::Binary, big) +
                            FormatFrame(FrameKind::Close, R"({"code":1000,"reason":""})");
  for (size_t piece : {size_t{1}, size_t{3}, size_t{5}, size_t{4096}, bytes.size()}) {
    std::string error;
    const auto frames = ReadAll(bytes, piece, &error);
    ASSERT_EQ(frames.size(), 4u) << piece << ": " << error;
    EXPECT_EQ(frames[0].first, FrameKind::Open);
    EXPECT_EQ(frames[0].second, R"({"origin":"https://bank.example"})");
    EXPECT_EQ(frames[1].first, FrameKind::Text);
    EXPECT_EQ(frames[1].second, "");
    EXPECT_EQ(frames[2].second, big);
    EXPECT_EQ(frames[3].first, FrameKind::Close);
  }
}

// A reader that passes a payload on as it arrives, dropping what it passed:
// the pieces make the payload, and the frames around it are untouched.
TEST(PipeFrames, APayloadPassedOnWhileItArrivesIsWholeAndTheNextFrameIntact) {
  std::string big(300001, 'x');
  for (size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('a' + i % 26);
  const std::string bytes = FormatFrame(FrameKind::Text, big) + FormatFrame(FrameKind::Binary, "after");
  for (size_t piece : {size_t{1}, size_t{4093}, size_t{65536}, bytes.size()}) {
    FrameReader reader;
    std::string passed;
    std::vector<std::pair<FrameKind, std::string>> frames;
    for (size_t at = 0; at < bytes.size();) {
      size_t used = 0;
      const FrameReader::Status status = reader.Add(bytes.data() + at, std::min(piece, bytes.size() - at), &used);
      at += used;
      ASSERT_NE(status, FrameReader::Status::Malformed) << reader.Error();
      if (status == FrameReader::Status::NeedMore && reader.InPayload() && reader.Kind() == FrameKind::Text) {
        passed += reader.Payload();
        reader.DropPayloadFront(reader.Payload().size());
      }
      if (status == FrameReader::Status::Frame) {
        EXPECT_FALSE(reader.InPayload());
        frames.emplace_back(reader.Kind(), reader.Payload());
      }
    }
    ASSERT_EQ(frames.size(), 2u) << piece;
    EXPECT_EQ(passed + frames[0].second, big) << piece;
    EXPECT_EQ(frames[1], std::make_pair(FrameKind::Binary, std::string("after"))) << piece;
  }
}

TEST(PipeFrames, AStreamThatIsNoPipesIsRefusedWithItsReason) {
  const struct {
    std::string bytes;
    const char* reason;
  } table[] = {
      {std::string("\x00\x00\x00\x00\x02", 5), "length 0, which has no room for its kind"},
      {std::string("\x01\x00\x00\x00\x00", 5), "unknown kind (0)"},
      {std::string("\x01\x00\x00\x00\x05", 5), "unknown kind (5)"},
      {std::string("\xFF\xFF\xFF\xFF\x02", 5), "more than the"},
      {std::string("\x02\x10\x00\x04\x02", 5), "more than the"},  // one byte beyond the most
  };
  for (const auto& row : table) {
    std::string error;
    const auto frames = ReadAll(FormatFrame(FrameKind::Text, "{}") + row.bytes, 2, &error);
    EXPECT_EQ(frames.size(), 1u) << row.reason << ": the frame before it is read";
    EXPECT_NE(error.find(row.reason), std::string::npos) << error;
  }
  // The largest frame allowed is taken.
  const std::string header = FormatFrame(FrameKind::Text, std::string(kMaxFramePayload, 'a')).substr(0, 5);
  FrameReader reader;
  size_t used = 0;
  EXPECT_EQ(reader.Add(header.data(), header.size(), &used), FrameReader::Status::NeedMore);
  EXPECT_EQ(used, 5u);
}

}  // namespace
}  // namespace pipe
}  // namespace bridge
