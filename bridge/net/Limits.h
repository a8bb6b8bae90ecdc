// What one connection may hold and how long it may keep the bridge waiting.
// docs/bridge-protocol.md ("Limits") states the same figures to page
// developers; the memory bound of the whole bridge follows from them and
// the cap on instances.
#pragma once

#include <chrono>
#include <cstddef>

namespace bridge {
namespace net {

struct ConnectionLimits {
  // Requests taken from a socket whose answers have not been written yet.
  // Beyond it the socket's next request is not read until the page reads:
  // a page that does not read slows only itself.
  std::size_t requestsInFlight = 4;
  // Answers and events waiting to be written; while this much waits no
  // further request is read.
  std::size_t unsentBytes = 32u << 20;
  // Messages waiting to be written (events the device raises come without
  // a request): a connection that lets more pile up is closed.
  std::size_t queuedMessages = 1024;
  // A WebSocket must say hello this soon after its upgrade.
  std::chrono::milliseconds helloTimeout{5000};
  // An instance made by a synchronous hello waits this long for its socket.
  std::chrono::milliseconds adoptionTimeout{10000};
};

}  // namespace net
}  // namespace bridge
