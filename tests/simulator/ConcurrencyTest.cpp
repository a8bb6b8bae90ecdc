// The SDK may be called from any thread: calls racing each other must each
// take exactly one result and leave exactly one journal line.
#include <atomic>
#include <thread>
#include <vector>

#include "SimulatorTesting.h"

namespace {

using Concurrency = SimulatorTest;

TEST_F(Concurrency, EveryQueuedResultTakenOnceAndEveryCallJournaled) {
  constexpr int kThreads = 8;
  constexpr int kCallsPerThread = 2000;
  constexpr int kQueued = 5000;
  const std::vector<int> failures(kQueued, 0);
  // No device runs: the calls after the queue succeed by a forced result.
  ASSERT_TRUE(QelSim_SetResult("Qel_StopDevice", 1));
  ASSERT_TRUE(QelSim_QueueResults("Qel_StopDevice", failures.data(), kQueued));

  // The threads start calling together, once all exist: else each may be
  // done before the next one starts, and nothing races.
  std::atomic<int> waiting{kThreads};
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&waiting, &failed, t] {
      --waiting;
      while (waiting.load() > 0) {
        std::this_thread::yield();
      }
      for (int i = 0; i < kCallsPerThread; ++i) {
        if (Qel_StopDevice(t) == 0) {
          ++failed;
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }

  EXPECT_EQ(kQueued, failed.load());
  const std::vector<std::wstring> lines = ReadJournalLines();
  ASSERT_EQ(static_cast<std::size_t>(kThreads * kCallsPerThread), lines.size());
  std::vector<int> callsPerThread(kThreads, 0);
  for (const std::wstring& line : lines) {
    const std::wstring prefix = L"Qel_StopDevice(";
    ASSERT_EQ(0u, line.rfind(prefix, 0)) << line;
    const int device = std::stoi(line.substr(prefix.size()));
    ASSERT_TRUE(device >= 0 && device < kThreads) << line;
    ++callsPerThread[device];
  }
  EXPECT_EQ(std::vector<int>(kThreads, kCallsPerThread), callsPerThread);
}

}  // namespace
