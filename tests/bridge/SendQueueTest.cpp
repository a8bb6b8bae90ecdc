// A connection's send queue: the bytes of the message being written stay
// as they are whatever comes meanwhile, answers and frames take turns, a
// waiting frame is replaced by a newer one, and the figures at which the
// connection stops reading or is closed. Needs no Win32.
#include <gtest/gtest.h>

#include <string>

#include "bridge/net/SendQueue.h"

namespace bridge {
namespace net {
namespace {

std::string Take(SendQueue& queue, bool* binary = nullptr) {
  bool isBinary = false;
  const std::string* next = queue.StartWrite(&isBinary);
  if (binary != nullptr) *binary = isBinary;
  if (next == nullptr) return "(nothing)";
  std::string copy = *next;
  queue.WriteDone();
  return copy;
}

TEST(SendQueue, TheMessageBeingWrittenKeepsItsBytes) {
  SendQueue queue{ConnectionLimits()};
  queue.PushFrame(std::string(100000, 'A'));
  bool binary = false;
  const std::string* writing = queue.StartWrite(&binary);
  ASSERT_NE(writing, nullptr);
  EXPECT_TRUE(binary);
  const char* bytes = writing->data();
  // What comes while it is written: newer frames, answers, events.
  for (char c = 'B'; c <= 'F'; ++c) queue.PushFrame(std::string(100000, c));
  queue.RequestTaken();
  ASSERT_TRUE(queue.PushAnswer(std::string(50000, 'x')));
  ASSERT_TRUE(queue.PushEvent("event"));
  EXPECT_EQ(queue.StartWrite(&binary), nullptr) << "one write at a time";
  EXPECT_EQ(writing->data(), bytes);
  EXPECT_EQ(*writing, std::string(100000, 'A'));
  queue.WriteDone();
  // Then the texts and the newest frame, taking turns; the frames between
  // went unsent.
  EXPECT_EQ(Take(queue, &binary), std::string(50000, 'x'));
  EXPECT_FALSE(binary);
  EXPECT_EQ(Take(queue, &binary), std::string(100000, 'F'));
  EXPECT_TRUE(binary);
  EXPECT_EQ(Take(queue), "event");
  EXPECT_EQ(Take(queue), "(nothing)");
}

TEST(SendQueue, ReadingStopsAtTheLimitsAndGoesOnOnceWritten) {
  ConnectionLimits limits;
  limits.requestsInFlight = 2;
  limits.unsentBytes = 1000;
  limits.queuedMessages = 3;
  SendQueue queue(limits);
  EXPECT_TRUE(queue.AcceptsRequests());
  queue.RequestTaken();
  EXPECT_TRUE(queue.AcceptsRequests());
  queue.RequestTaken();
  EXPECT_FALSE(queue.AcceptsRequests()) << "two requests whose answers are not written";
  ASSERT_TRUE(queue.PushAnswer("first"));
  EXPECT_FALSE(queue.AcceptsRequests()) << "an answer waiting still counts";
  Take(queue);
  EXPECT_TRUE(queue.AcceptsRequests());
  // Unsent bytes: events count too.
  ASSERT_TRUE(queue.PushEvent(std::string(1200, 'e')));
  EXPECT_FALSE(queue.AcceptsRequests());
  EXPECT_EQ(queue.UnsentBytes(), 1200u);
  Take(queue);
  EXPECT_EQ(queue.UnsentBytes(), 0u);
  ASSERT_TRUE(queue.PushAnswer("second"));
  EXPECT_TRUE(queue.AcceptsRequests());
  Take(queue);
  // Messages piling up beyond the most: refused, the connection is to close.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.PushEvent("e"));
  EXPECT_FALSE(queue.PushEvent("one too many"));
  queue.Clear();
  EXPECT_EQ(queue.QueuedMessages(), 0u);
  EXPECT_EQ(queue.UnsentBytes(), 0u);
}

TEST(SendQueue, FramesGoAsTheCreditAllows) {
  SendQueue queue{ConnectionLimits()};
  // A page that gives no credit: every frame is welcome, the newest waits.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(queue.ReserveFrame());
  queue.SetCredit(2);
  EXPECT_TRUE(queue.ReserveFrame());
  EXPECT_TRUE(queue.ReserveFrame());
  EXPECT_FALSE(queue.ReserveFrame()) << "two frames not yet drawn";
  queue.FrameDrawn();
  EXPECT_TRUE(queue.ReserveFrame());
  queue.CancelFrame();  // the window could not be read
  EXPECT_TRUE(queue.ReserveFrame());
  EXPECT_FALSE(queue.ReserveFrame());
  // A frame replaced before it went out never reaches the page: its
  // credit comes back.
  queue.PushFrame("older");
  queue.PushFrame("newer");
  EXPECT_TRUE(queue.ReserveFrame());
  // More acknowledgements than frames (a page that lies) give no more.
  for (int i = 0; i < 10; ++i) queue.FrameDrawn();
  EXPECT_TRUE(queue.ReserveFrame());
  EXPECT_TRUE(queue.ReserveFrame());
  EXPECT_FALSE(queue.ReserveFrame());
}

}  // namespace
}  // namespace net
}  // namespace bridge
