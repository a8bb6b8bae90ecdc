#include "bridge/CallWatch.h"

#include <algorithm>
#include <chrono>

#include "policy/AskDialog.h"

namespace bridge {
namespace {

constexpr uint32_t kLookEveryMs = 100;

BOOL CALLBACK CountQuestion(HWND window, LPARAM count) {
  if (IsWindowVisible(window) && policy::IsAskDialog(window)) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

}  // namespace

CallWatch::CallWatch(DWORD windowThreadId, Hung hung)
    : windowThreadId_(windowThreadId), hung_(std::move(hung)), thread_([this] { Watch(); }) {}

CallWatch::~CallWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  thread_.join();
}

CallWatch::Scope::Scope(CallWatch* watch, WatchedWork work) : watch_(watch) {
  if (watch_ != nullptr) watch_->Begin(std::move(work));
}

CallWatch::Scope::~Scope() {
  if (watch_ != nullptr) watch_->End();
}

int CallWatch::OpenQuestions() const {
  int count = 0;
  EnumThreadWindows(windowThreadId_, CountQuestion, reinterpret_cast<LPARAM>(&count));
  return count;
}

void CallWatch::Begin(WatchedWork work) {
  Running running;
  running.work = std::move(work);
  running.startedAt = GetTickCount64();
  // As the watch last counted them: counting here would cost a trip through
  // the system's window list on every call.
  running.questionsAtStart = questions_.load();
  std::lock_guard<std::mutex> lock(mutex_);
  running_.push_back(std::move(running));
}

void CallWatch::End() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!running_.empty()) running_.pop_back();
}

void CallWatch::Watch() {
  uint64_t lookedAt = GetTickCount64();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    stop_.wait_for(lock, std::chrono::milliseconds(kLookEveryMs), [this] { return stopping_; });
    if (stopping_) return;
    if (running_.empty()) {
      // A question is only ever open inside the call that asked it: none
      // now, and no trip through the window list while the thread is idle.
      questions_ = 0;
      lookedAt = GetTickCount64();
      continue;
    }
    lock.unlock();
    const int questions = OpenQuestions();  // the window thread's own windows
    questions_ = questions;
    lock.lock();
    // Read under the lock: work that began meanwhile began after any time
    // read before.
    const uint64_t now = GetTickCount64();
    const uint64_t step = now - lookedAt;
    lookedAt = now;
    if (running_.empty() || stopping_) continue;
    Running& timed = running_.back();
    if (questions > timed.questionsAtStart) timed.paused += std::min(step, now - timed.startedAt);
    const uint64_t ran = now - timed.startedAt - std::min(timed.paused, now - timed.startedAt);
    if (ran > timed.work.limitMs) {
      const WatchedWork work = timed.work;
      lock.unlock();
      hung_(work, static_cast<uint32_t>(ran));  // ends the process
      return;
    }
  }
}

}  // namespace bridge
