/*
 * Passes the right to run the io_context back and forth between the serving thread and a keeper
 * thread, with turn_, guarded by mutex_, as the record of who has it. RunOne serves on the one
 * side and asks for the turn back through wantBack_. Keep watches the clock on the other, marks
 * looks as due and calls StandIn when work drags on or the network is held. Start has to come
 * before RunOne, since it sets io_.
 */
#include "bridge/NetworkKeeper.h"

#include <algorithm>
#include <boost/asio/post.hpp>

namespace bridge {

NetworkKeeper::~NetworkKeeper() { Stop(); }

void NetworkKeeper::Start(boost::asio::io_context& io) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  io_ = &io;
  serverThread_ = GetCurrentThreadId();
  turn_ = Turn::Server;
  stopping_ = false;
  lastLook_ = GetTickCount64();
  keeper_ = std::thread([this] { Keep(); });
}

void NetworkKeeper::Stop() {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!keeper_.joinable()) return;
    stopping_ = true;
  }
  Wake();  // a keeper that stands in waits on the network
  changed_.notify_all();
  // Joined without the lock: the keeper needs mutex_ to see stopping_ and leave its loop.
  keeper_.join();
}

void NetworkKeeper::Wake() {
  if (io_ != nullptr) boost::asio::post(*io_, [] {});
}

void NetworkKeeper::RunOne() {
  {
    std::unique_lock<std::recursive_mutex> lock(mutex_);
    if (turn_ == Turn::Keeper) {
      wantBack_ = true;
      Wake();
      // The wait gives up mutex_, which StandIn needs in order to hand the turn back.
      changed_.wait(lock, [this] { return turn_ == Turn::Server; });
    }
    // Set under the same lock as the check of the turn, so a keeper told to hold the network sees
    // that run_one is about to run here and leaves the turn alone.
    waiting_ = true;
  }
  io_->run_one();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  waiting_ = false;
}

void NetworkKeeper::BeginWork() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (workDepth_++ == 0) workSince_ = GetTickCount64();
  lookEvery_ = kLookEveryMs;  // a page is busy: its device's messages soon
}

void NetworkKeeper::EndWork() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (--workDepth_ == 0) workSince_ = 0;
}

bool NetworkKeeper::TakeLookDue() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const uint64_t now = GetTickCount64();
  if (!lookDue_ && now - lastLook_ < lookEvery_) return false;
  lookDue_ = false;
  lastLook_ = now;
  return true;
}

void NetworkKeeper::NoteLook(bool foundMessages) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Quiet looks move from 10 to 20, 40 and 80 ms apart, then to 100, as 160 is cut to the limit.
  lookEvery_ = foundMessages ? kLookEveryMs : std::min(lookEvery_ * 2, kQuietLookEveryMs);
}

void NetworkKeeper::HoldNetwork(bool hold) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  holdNetwork_ = hold;
}

bool NetworkKeeper::HeldHere() const {
  const DWORD self = GetCurrentThreadId();
  return (turn_ == Turn::Server && self == serverThread_) || (turn_ == Turn::Keeper && self == keeperThread_);
}

bool NetworkKeeper::RunIfHeld(const std::function<void()>& work) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!HeldHere()) return false;
  // Runs under mutex_, so the turn cannot change hands meanwhile; the mutex is recursive, so the
  // work may itself call AfterWork.
  work();
  return true;
}

void NetworkKeeper::AfterWork(std::function<void()> action) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  afterWork_.push_back(std::move(action));
}

void NetworkKeeper::RunAfterWork() {
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Only the thread with the turn: the other one's next look is its own.
    if (afterWork_.empty() || !HeldHere()) return;
    // Swapped out so that the actions run without the lock; what they add in turn waits for the
    // next call.
    actions.swap(afterWork_);
  }
  for (auto& action : actions) action();
}

void NetworkKeeper::StandIn(std::unique_lock<std::recursive_mutex>& lock) {
  turn_ = Turn::Keeper;
  while (!stopping_ && (!wantBack_ || holdNetwork_)) {
    lock.unlock();
    // What waited for the work that now takes long, and what the
    // handlers run here ask for after theirs: at once.
    RunAfterWork();
    if (io_->run_one() == 0) Sleep(1);  // stopped: nothing to serve
    RunAfterWork();
    lock.lock();
  }
  wantBack_ = false;
  turn_ = Turn::Server;
  lock.unlock();
  changed_.notify_all();
  lock.lock();
}

void NetworkKeeper::Keep() {
  std::unique_lock<std::recursive_mutex> lock(mutex_);
  keeperThread_ = GetCurrentThreadId();
  while (!stopping_) {
    const uint64_t now = GetTickCount64();
    if ((workDepth_ > 0 && now - workSince_ >= kStandInAfterMs) || (holdNetwork_ && !waiting_)) {
      StandIn(lock);
      continue;
    }
    if (waiting_ && !lookDue_ && now - lastLook_ >= lookEvery_) {
      lookDue_ = true;
      Wake();
    }
    // Until the next thing to do: a look, or standing in.
    uint64_t until = lastLook_ + lookEvery_;
    if (workDepth_ > 0) until = std::min(until, workSince_ + kStandInAfterMs);
    // With the last look at 1000, looks 100 ms apart, work begun at 1025 and now 1030, until is
    // min(1100, 1035) and the sleep 5 ms. A time already past gives 1 ms, never a wrapped-around
    // difference.
    const uint64_t wait = holdNetwork_ ? 1 : until > now ? std::min<uint64_t>(until - now, lookEvery_) : 1;
    lock.unlock();
    Sleep(static_cast<DWORD>(wait));
    lock.lock();
  }
}

}  // namespace bridge
