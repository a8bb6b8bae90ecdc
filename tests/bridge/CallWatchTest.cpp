// The watch over the window thread: work past its limit is seen once, as
// the innermost work; short work, however much of it, never is; and the
// time the site lock's question is open does not count against the call
// that asked it.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

#include "bridge/CallWatch.h"
#include "policy/AskDialog.h"

namespace bridge {
namespace {

class Watched : public ::testing::Test {
 protected:
  CallWatch watch_{GetCurrentThreadId(), [this](const WatchedWork& work, uint32_t ranMs) {
                     std::lock_guard<std::mutex> lock(mutex_);
                     ++hangs_;
                     what_ = work.what;
                     ranMs_ = ranMs;
                   }};
  int Hangs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return hangs_;
  }
  std::mutex mutex_;
  int hangs_ = 0;
  std::string what_;
  uint32_t ranMs_ = 0;
};

// Runs the thread's messages for `ms`.
void Pump(DWORD ms) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(5);
  }
}

TEST_F(Watched, ShortWorkIsNeverAHangHoweverMuchOfIt) {
  // Work begins at every moment, also while the watch is looking.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 2500;) {
    CallWatch::Scope scope(&watch_, WatchedWork{"GetVersion of instance i1", 500, 1});
  }
  Pump(300);
  EXPECT_EQ(Hangs(), 0) << what_ << " after " << ranMs_ << " ms";
}

TEST_F(Watched, WorkPastItsLimitIsSeenOnceAsTheInnermost) {
  {
    CallWatch::Scope outer(&watch_, WatchedWork{"InitDevice of instance i1", 60000, 1});
    CallWatch::Scope inner(&watch_, WatchedWork{"GetDeviceCount of instance i2", 400, 2});
    Pump(1200);
  }
  EXPECT_EQ(Hangs(), 1);
  EXPECT_EQ(what_, "GetDeviceCount of instance i2");
  EXPECT_GE(ranMs_, 400u);
}

TEST_F(Watched, AnOpenQuestionDoesNotCountAgainstTheCallThatAsked) {
  CallWatch::Scope asking(&watch_, WatchedWork{"InitDevice of instance i1", 400, 1});
  Pump(150);
  const HWND question = CreateWindowExW(0, L"STATIC", policy::kAskDialogTitle, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(question, nullptr);
  Pump(1200);
  EXPECT_EQ(Hangs(), 0) << "the question was open";
  DestroyWindow(question);
  Pump(1000);
  EXPECT_EQ(Hangs(), 1) << "the call went on after the answer";
}

}  // namespace
}  // namespace bridge
