// The network side of the bridge: WebSocket and HTTP on one port of
// 127.0.0.1 and [::1], served by Boost.Beast on a thread of its own. It
// knows no Win32 and no NPAPI: the checks, the log and the instances are
// the Backend's, and every connection's messages go out through its own
// SendQueue under ConnectionLimits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "bridge/net/Limits.h"

namespace bridge {
namespace net {

class Backend;
class NetworkTurn;

class Server {
 public:
  // Port 0 takes a free port (Port() tells which, after Listen). With a
  // `turn`, what the plug-in's side gives a connection runs in place when
  // the giving thread has it (see NetworkTurn); it must outlive every
  // connection.
  Server(Backend& backend, uint16_t port, const ConnectionLimits& limits = ConnectionLimits(),
         NetworkTurn* turn = nullptr);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the port on 127.0.0.1 and, where the system has it, [::1], with
  // exclusive use. false with the reason in `error` when the port is taken.
  bool Listen(std::string* error);
  uint16_t Port() const;
  // A connection accepted elsewhere (on listening sockets that another
  // process holds), served as one accepted here; from any thread. The
  // server owns the socket from now on.
  void TakeConnection(uintptr_t socket, bool v6);
  // Serves the protocol on the named pipe `name` too, for the browser
  // extension's relay (Windows only; the log says when it can not).
  void ServePipe(const std::wstring& name);
  // Serves until Stop, on the calling thread (the network thread).
  void Run();
  // The io_context that serves the sockets, for a thread that runs it
  // itself (one handler at a time, between other work) instead of Run.
  boost::asio::io_context& Io();
  // From any thread: Run returns soon after.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace net
}  // namespace bridge
