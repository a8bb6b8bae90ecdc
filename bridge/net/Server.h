// The network side of the bridge: WebSocket and HTTP on one port of
// 127.0.0.1 and [::1], served by Boost.Beast on a thread of its own. It never
// touches NPAPI: every request that reaches the plug-in is posted to the
// window thread, and what comes back is posted to the connection again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace bridge {

class BridgeLog;
class Instances;
class WindowThread;

class Server {
 public:
  Server(WindowThread& thread, Instances& instances, BridgeLog& log, uint16_t port);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the port on 127.0.0.1 and, where the system has it, [::1], with
  // exclusive use. false with the reason in `error` when the port is taken.
  bool Listen(std::string* error);
  // Serves until Stop, on the calling thread (the network thread).
  void Run();
  // From any thread: Run returns soon after.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace bridge
