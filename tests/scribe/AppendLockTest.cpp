// The writers' lock: a holder that ended without releasing it does not
// keep the others out, and the lock excludes them as before.
#include <windows.h>

#include <thread>

#include <gtest/gtest.h>

#include "scribe/AppendLock.h"
#include "tests/util/TempFolder.h"

namespace {

using scribe::AppendLock;

class Event {
 public:
  Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void Set() { SetEvent(handle_); }
  bool WaitFor(DWORD milliseconds) { return WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0; }

 private:
  HANDLE handle_;
};

TEST(AppendLockTest, ALockLeftByAThreadThatEndedIsTakenOverAndExcludesAsBefore) {
  testing_util::TempFolder temp;
  const AppendLock lock(temp.path());
  // A thread that ends while it holds the lock, as one whose process is
  // killed in the middle of a line.
  std::thread([&] { new AppendLock::Scope(lock); }).join();

  const AppendLock sameFolder(temp.path());
  Event held, release, taken;
  std::thread holder([&] {
    const AppendLock::Scope mine(sameFolder);
    held.Set();
    release.WaitFor(INFINITE);
  });
  if (!held.WaitFor(10000)) {
    ADD_FAILURE() << "the lock of the ended thread was not taken over";
    holder.detach();
    return;
  }
  std::thread other([&] {
    const AppendLock::Scope theirs(lock);
    taken.Set();
  });
  EXPECT_FALSE(taken.WaitFor(50)) << "taken while held";
  release.Set();
  EXPECT_TRUE(taken.WaitFor(10000));
  holder.join();
  other.join();
}

}  // namespace
