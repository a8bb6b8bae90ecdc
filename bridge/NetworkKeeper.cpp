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
      changed_.wait(lock, [this] { return turn_ == Turn::Server; });
    }
    waiting_ = true;
  }
  io_->run_one();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  waiting_ = false;
}

void NetworkKeeper::BeginWork() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (workDepth_++ == 0) workSince_ = GetTickCount64();
}

void NetworkKeeper::EndWork() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (--workDepth_ == 0) workSince_ = 0;
}

bool NetworkKeeper::TakeLookDue() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const uint64_t now = GetTickCount64();
  if (!lookDue_ && now - lastLook_ < kLookEveryMs) return false;
  lookDue_ = false;
  lastLook_ = now;
  return true;
}

bool NetworkKeeper::TakeTickDue() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!tickDue_ && (nextTick_ == 0 || GetTickCount64() < nextTick_)) return false;
  tickDue_ = false;
  nextTick_ = 0;  // the tick sets the next
  return true;
}

void NetworkKeeper::SetNextTick(uint64_t dueAt) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  nextTick_ = dueAt;
  tickDue_ = false;
}

bool NetworkKeeper::RunIfHeld(const std::function<void()>& work) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const DWORD self = GetCurrentThreadId();
  const bool held = (turn_ == Turn::Server && self == serverThread_) || (turn_ == Turn::Keeper && self == keeperThread_);
  if (!held) return false;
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
    if (afterWork_.empty()) return;
    actions.swap(afterWork_);
  }
  for (auto& action : actions) action();
}

void NetworkKeeper::StandIn(std::unique_lock<std::recursive_mutex>& lock) {
  turn_ = Turn::Keeper;
  while (!wantBack_ && !stopping_) {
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
    if (workDepth_ > 0 && now - workSince_ >= kStandInAfterMs) {
      StandIn(lock);
      continue;
    }
    bool wake = false;
    if (waiting_ && !lookDue_ && now - lastLook_ >= kLookEveryMs) wake = lookDue_ = true;
    if (nextTick_ != 0 && now >= nextTick_ && !tickDue_) wake = tickDue_ = true;
    if (wake && waiting_) Wake();
    // Until the next thing to do: a look, a tick, or standing in.
    uint64_t until = lastLook_ + kLookEveryMs;
    if (nextTick_ != 0 && !tickDue_) until = std::min(until, nextTick_);
    if (workDepth_ > 0) until = std::min(until, workSince_ + kStandInAfterMs);
    const uint64_t wait = until > now ? std::min<uint64_t>(until - now, kLookEveryMs) : 1;
    lock.unlock();
    Sleep(static_cast<DWORD>(wait));
    lock.lock();
  }
}

}  // namespace bridge
