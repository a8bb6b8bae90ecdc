// Which thread may run the network's handlers at a given moment, when more
// than one can: the plug-in's thread serves the sockets itself between its
// work, and a stand-in serves them while that thread is held up. What the
// plug-in's side gives a connection (an answer, an event, a frame) runs at
// once when the giving thread has the turn, and is posted to the network
// otherwise: a post wakes the thread that waits on it, a trip through the
// system that costs about as much as a short call.
#pragma once

#include <functional>

namespace bridge {
namespace net {

class NetworkTurn {
 public:
  virtual ~NetworkTurn() = default;
  // Runs `work` now, on the calling thread, when that thread has the turn,
  // and keeps the turn there meanwhile; false (nothing run) otherwise.
  virtual bool RunIfHeld(const std::function<void()>& work) = 0;
  // From a handler: runs `action` on the network once the work that the
  // handler gave the plug-in's thread has run, or sooner, once that work
  // is seen to take long. A socket's next read waits so: under Wine a read
  // that waits on a socket makes the answer's write on it cost about a
  // third of a round trip more.
  virtual void AfterWork(std::function<void()> action) = 0;
};

}  // namespace net
}  // namespace bridge
