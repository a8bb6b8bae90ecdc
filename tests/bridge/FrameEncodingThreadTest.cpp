// The live video's encoding thread: frames encoded in order, each answered
// once, a bounded number waiting, and those still waiting at the end given
// back rather than lost.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/FrameEncodingThread.h"

namespace {

using bridge::FrameEncodingThread;

std::vector<uint8_t> Grey(int width, int height, uint8_t level) {
  return std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, level);
}

bool IsJpeg(const std::string* jpeg) {
  return jpeg != nullptr && jpeg->size() > 4 && static_cast<unsigned char>((*jpeg)[0]) == 0xFF &&
         static_cast<unsigned char>((*jpeg)[1]) == 0xD8;
}

TEST(FrameEncodingThread, EncodesInTheOrderGivenAndAnswersEachOnce) {
  std::vector<int> order;
  std::vector<bool> jpegs;
  std::promise<void> last;
  std::future<void> lastDone = last.get_future();
  {
    FrameEncodingThread encoding;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(encoding.Encode(Grey(64, 48, static_cast<uint8_t>(40 * i)), 64, 48, [&, i](const std::string* jpeg) {
        order.push_back(i);
        jpegs.push_back(IsJpeg(jpeg));
        if (i == 2) last.set_value();
      }));
    }
    ASSERT_EQ(lastDone.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(jpegs, (std::vector<bool>{true, true, true}));
}

// The first frame's answer is held, so that the thread is busy while the
// others are given.
TEST(FrameEncodingThread, AFewWaitAndThoseLeftAtTheEndAreGivenBack) {
  std::promise<void> busy;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> encoded{0};
  std::atomic<int> givenBack{0};
  auto encoding = std::make_unique<FrameEncodingThread>();
  ASSERT_TRUE(encoding->Encode(Grey(32, 32, 0), 32, 32, [&](const std::string* jpeg) {
    EXPECT_TRUE(IsJpeg(jpeg));
    busy.set_value();
    released.wait();
  }));
  busy.get_future().wait();
  const auto count = [&](const std::string* jpeg) { ++(jpeg != nullptr ? encoded : givenBack); };
  for (size_t i = 0; i < FrameEncodingThread::kMostWaiting; ++i)
    EXPECT_TRUE(encoding->Encode(Grey(32, 32, 9), 32, 32, count)) << "frame " << i;
  EXPECT_FALSE(encoding->Encode(Grey(32, 32, 9), 32, 32, count)) << "more than the bound waits";

  // It ends while the waiting frames are still there: each is given back.
  std::thread ending([&] { encoding.reset(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  release.set_value();
  ending.join();
  EXPECT_EQ(encoded.load() + givenBack.load(), static_cast<int>(FrameEncodingThread::kMostWaiting));
  EXPECT_EQ(givenBack.load(), static_cast<int>(FrameEncodingThread::kMostWaiting));
}

TEST(FrameEncodingThread, PixelsThatDoNotMatchTheSizeAreNotEncoded) {
  std::promise<bool> answered;
  FrameEncodingThread encoding;
  ASSERT_TRUE(encoding.Encode(Grey(10, 10, 0), 20, 10, [&](const std::string* jpeg) { answered.set_value(jpeg != nullptr); }));
  auto result = answered.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(result.get());
}

}  // namespace
