// The plug-in's thread serving the network itself: a handler's work runs on
// that thread right after it and hands its answer back in place, and what
// the handler left for after its work (a socket's next read) runs then;
// work that
// runs long does not stop the network (the keeper serves it meanwhile and
// gives it back), nor does the live video (the keeper holds it while the
// ticker runs); window messages and Quit are seen although the thread waits
// on the network alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <string>
#include <thread>

#include "bridge/NetworkKeeper.h"
#include "bridge/WindowThread.h"

namespace bridge {
namespace {

class ServingThread : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(thread_.Create()); }

  // Runs the loop on this thread while `drive` runs on a thread of its own;
  // returns the loop's code.
  int Serve(std::function<void()> drive) {
    std::thread driver(std::move(drive));
    const int code = thread_.RunWithNetwork(keeper_, io_);
    driver.join();
    return code;
  }

  // The thread that runs a handler posted now, posted again until it is
  // the serving one (up to 10 s): the network comes back to it.
  DWORD ThreadOnceBack() {
    DWORD ran = 0;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000 && ran != self_; Sleep(5)) {
      std::atomic<bool> done{false};
      boost::asio::post(io_, [&] {
        ran = GetCurrentThreadId();
        done = true;
      });
      for (DWORD wait = GetTickCount(); !done && GetTickCount() - wait < 10000;) Sleep(2);
    }
    return ran;
  }

  boost::asio::io_context io_{1};
  WindowThread thread_;
  NetworkKeeper keeper_;
  const DWORD self_ = GetCurrentThreadId();
};

// Waits up to 10 s for `done`.
bool WaitFor(const std::atomic<bool>& done) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(2))
    if (done) return true;
  return false;
}

TEST_F(ServingThread, AHandlersWorkRunsOnTheSameThreadAndAnswersInPlace) {
  DWORD handlerThread = 0, workThread = 0, answerThread = 0, afterThread = 0;
  bool answeredInPlace = false;
  bool heldElsewhere = true;
  std::string order;
  std::atomic<bool> answered{false}, after{false};
  const int code = Serve([&] {
    boost::asio::post(io_, [&] {  // as a socket's read completes
      handlerThread = GetCurrentThreadId();
      thread_.Post("page", [&] {
        workThread = GetCurrentThreadId();
        order += "work ";
        answeredInPlace = keeper_.RunIfHeld([&] { answerThread = GetCurrentThreadId(); });
        answered = true;
      });
      keeper_.AfterWork([&] {
        afterThread = GetCurrentThreadId();
        order += "after";
        after = true;
      });
      order += "handler ";
    });
    ASSERT_TRUE(WaitFor(answered));
    ASSERT_TRUE(WaitFor(after));
    heldElsewhere = keeper_.RunIfHeld([] {});
    thread_.Quit(7);
  });
  EXPECT_EQ(7, code);
  EXPECT_EQ(self_, handlerThread);
  EXPECT_EQ(self_, workThread);
  EXPECT_TRUE(answeredInPlace);
  EXPECT_EQ(self_, answerThread);
  EXPECT_EQ(self_, afterThread);
  EXPECT_EQ("handler work after", order);
  EXPECT_FALSE(heldElsewhere) << "a thread without the turn must post";
}

TEST_F(ServingThread, LongWorkLeavesTheNetworkToTheKeeperAndTakesItBack) {
  std::atomic<bool> workRunning{false}, servedMeanwhile{false}, workOver{false};
  std::atomic<bool> readMeanwhile{false};
  DWORD meanwhileThread = 0, afterThread = 0;
  bool keeperAnswersInPlace = false, workAnswersInPlace = true;
  Serve([&] {
    boost::asio::post(io_, [&] {
      thread_.Post("slow", [&] {
        workRunning = true;
        // A card read, an open question: until the network was served.
        WaitFor(servedMeanwhile);
        workAnswersInPlace = keeper_.RunIfHeld([] {});
        workOver = true;
      });
      // The socket's next read must not wait for a long call.
      keeper_.AfterWork([&] {
        if (!workOver) readMeanwhile = true;
      });
    });
    ASSERT_TRUE(WaitFor(workRunning));
    boost::asio::post(io_, [&] {
      meanwhileThread = GetCurrentThreadId();
      keeperAnswersInPlace = keeper_.RunIfHeld([] {});
      if (!workOver) servedMeanwhile = true;
    });
    ASSERT_TRUE(WaitFor(workOver));
    // The keeper may still run what comes at once; soon the thread takes
    // the network back.
    afterThread = ThreadOnceBack();
    thread_.Quit(0);
  });
  EXPECT_TRUE(servedMeanwhile) << "the network waited for the work";
  EXPECT_TRUE(readMeanwhile) << "what was left for after the work waited for all of it";
  EXPECT_NE(self_, meanwhileThread);
  EXPECT_TRUE(keeperAnswersInPlace);
  EXPECT_FALSE(workAnswersInPlace) << "the keeper had the turn: the work's answer must be posted";
  EXPECT_EQ(self_, afterThread) << "the network came back to the serving thread";
}

LRESULT CALLBACK CountingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP + 9) {
    ++*reinterpret_cast<std::atomic<int>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ServingThread, MessagesAreSeenWhileTheThreadWaitsOnTheNetwork) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = CountingProcedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"npVistrelKeeperTest";
  RegisterClassExW(&wc);
  const HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      wc.hInstance, nullptr);
  ASSERT_NE(nullptr, window);
  std::atomic<int> messages{0};
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&messages));
  const int code = Serve([&] {
    // The plug-in's SDK posts to its window from a thread of its own.
    for (int i = 0; i < 3; ++i) PostMessageW(window, WM_APP + 9, 0, 0);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000 && messages < 3; Sleep(5)) {
    }
    thread_.Quit(3);
  });
  EXPECT_EQ(3, code);
  EXPECT_EQ(3, messages.load());
  DestroyWindow(window);
}

TEST_F(ServingThread, WhileTheVideoRunsTheKeeperHoldsTheNetworkAndGivesItBackAfter) {
  std::atomic<int> ticks{0};
  std::atomic<bool> during{false}, stopped{false};
  DWORD duringThread = 0, stopThread = 0, afterThread = 0;
  thread_.SetTicker(20, [&ticks] { ++ticks; });
  Serve([&] {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000 && ticks < 3; Sleep(5)) {
    }
    boost::asio::post(io_, [&] {
      duringThread = GetCurrentThreadId();
      during = true;
    });
    ASSERT_TRUE(WaitFor(during));
    thread_.Post([&] {  // the last page stops watching
      stopThread = GetCurrentThreadId();
      thread_.SetTicker(0, nullptr);
      stopped = true;
    });
    ASSERT_TRUE(WaitFor(stopped));
    afterThread = ThreadOnceBack();
    thread_.Quit(0);
  });
  EXPECT_GE(ticks.load(), 3);
  EXPECT_NE(self_, duringThread) << "the network waited for the video's thread";
  EXPECT_EQ(self_, stopThread);
  EXPECT_EQ(self_, afterThread) << "the network did not come back once the video stopped";
}

}  // namespace
}  // namespace bridge
