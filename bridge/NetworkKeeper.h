// The plug-in's thread serves the sockets itself, between its work: a
// page's call then needs no hand-over between threads, each of which is a
// trip through the system (under Wine, through its server) that costs about
// as much as the call. That thread waits on the network alone, never on
// its window messages too (a look at the message queue is such a trip as
// well); a keeper thread of its own wakes it to look at them every
// kLookEveryMs, and less often, down to every kQuietLookEveryMs, while
// looks find nothing (a bridge that no page uses costs next to no CPU). Work of the plug-in that runs longer than kStandInAfterMs
// (a card read, an open question, a hang) does not stop the network: the
// keeper serves it meanwhile and gives it back when the work is over. While
// the live video runs, the keeper holds the network throughout: the
// plug-in's thread is busy with the picture then, and frames must not wait
// for it. Exactly one thread serves the network at a time.
#pragma once

#include <windows.h>

#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge/net/NetworkTurn.h"

namespace bridge {

class NetworkKeeper : public net::NetworkTurn {
 public:
  static constexpr uint64_t kLookEveryMs = 10;
  static constexpr uint64_t kQuietLookEveryMs = 100;
  static constexpr uint64_t kStandInAfterMs = 10;

  NetworkKeeper() = default;
  ~NetworkKeeper() override;
  NetworkKeeper(const NetworkKeeper&) = delete;
  NetworkKeeper& operator=(const NetworkKeeper&) = delete;

  // On the thread that is to serve `io`: it has the turn from now on, and
  // the keeper starts.
  void Start(boost::asio::io_context& io);
  // Ends the keeper (the turn comes back to the serving thread); on it.
  void Stop();

  // On the serving thread: waits for the network and runs one handler,
  // after taking the turn back from the keeper if it stood in.
  void RunOne();
  // On the serving thread, around the plug-in's work (nesting allowed).
  void BeginWork();
  void EndWork();
  // On the serving thread: whether its messages are to be looked at now
  // (true once per wake).
  bool TakeLookDue();
  // What the look found: any message brings the looks back to kLookEveryMs.
  void NoteLook(bool foundMessages);
  // On the serving thread: the keeper holds the network from now on, even
  // while no work runs (the thread waits for its messages meanwhile), or
  // gives it back at the next RunOne.
  void HoldNetwork(bool hold);
  // Any thread: RunOne returns soon.
  void Wake();

  bool RunIfHeld(const std::function<void()>& work) override;
  void AfterWork(std::function<void()> action) override;
  // Once the work the handlers gave is done; on the thread with the turn
  // (elsewhere nothing runs).
  void RunAfterWork();

 private:
  enum class Turn { Server, Keeper };
  bool HeldHere() const;  // under mutex_
  void Keep();
  void StandIn(std::unique_lock<std::recursive_mutex>& lock);

  boost::asio::io_context* io_ = nullptr;
  std::recursive_mutex mutex_;
  std::condition_variable_any changed_;
  Turn turn_ = Turn::Server;
  DWORD serverThread_ = 0;
  DWORD keeperThread_ = 0;
  bool wantBack_ = false;
  bool stopping_ = false;
  bool waiting_ = false;  // the serving thread waits in RunOne
  int workDepth_ = 0;
  uint64_t workSince_ = 0;
  uint64_t lastLook_ = 0;
  uint64_t lookEvery_ = kLookEveryMs;
  bool lookDue_ = false;
  bool holdNetwork_ = false;
  std::vector<std::function<void()>> afterWork_;
  std::thread keeper_;
};

}  // namespace bridge
