// The bridge's port, held by the supervising process for as long as the
// bridge runs: its listening sockets (127.0.0.1 and, where the system has
// it, [::1], each for the bridge's use alone) are made there and inherited
// by each part it starts to hold the plug-in, which accepts on them. While
// that part starts again, connections wait in the sockets' backlog and no
// other program can take the port.
#pragma once

// winsock2.h before windows.h, which would bring the old winsock.h.
#include <winsock2.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bridge {

struct ListeningSocket {
  uintptr_t handle = 0;
  bool v6 = false;
};

// In the supervising process.
class HeldPort {
 public:
  HeldPort() = default;
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  // false with the reason in `error` when 127.0.0.1's port cannot be had.
  // A missing [::1] is said in `note`.
  bool Open(uint16_t port, std::string* error, std::string* note);
  const std::vector<ListeningSocket>& Sockets() const { return sockets_; }

 private:
  bool started_ = false;
  std::vector<ListeningSocket> sockets_;
};

// "4:1234,6:1240" and back: the sockets, for the command line of the part
// that inherits them. false for a text that is not such a list.
std::wstring FormatListeningSockets(const std::vector<ListeningSocket>& sockets);
bool ParseListeningSockets(const std::wstring& text, std::vector<ListeningSocket>* sockets);

// In the part holding the plug-in: a thread that accepts on the inherited
// sockets and hands each connection over. (It waits in select(): an
// inherited socket may not be tied to this process's completion port, which
// a socket keeps for its life, and the next part would find it taken.)
class PortAcceptor {
 public:
  using Take = std::function<void(uintptr_t socket, bool v6)>;
  PortAcceptor(std::vector<ListeningSocket> sockets, Take take);
  ~PortAcceptor();  // stops accepting
  // From any thread: no connection is taken from now on; this process's
  // handles of the sockets close (the supervisor's keep them listening).
  void CloseSockets();
  PortAcceptor(const PortAcceptor&) = delete;
  PortAcceptor& operator=(const PortAcceptor&) = delete;

 private:
  void Accept();

  std::vector<ListeningSocket> sockets_;
  Take take_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> closed_{false};
  std::thread thread_;
};

}  // namespace bridge
