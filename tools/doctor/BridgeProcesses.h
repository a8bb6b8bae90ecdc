// The programs listening on the loopback address, from the system's TCP
// table with the owning process of each socket: which one holds a port, and
// where npvistrel-bridge.exe runs, whatever port it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace doctor {

struct PortListener {
  uint32_t pid = 0;  // 0 when the system does not tell
  uint16_t port = 0;
  std::wstring image;  // the program's file name, "npvistrel-bridge.exe"; "" when unknown
};

// The IPv4 sockets listening on 127.0.0.1 (or on every address), in the
// table's order; empty when the system does not tell.
std::vector<PortListener> LoopbackListeners();

// Those of them whose program is npvistrel-bridge.exe; where the system
// does not tell a socket's owner, those whose port's bridge mutex is held.
std::vector<PortListener> BridgeListeners();

// Whether a bridge holds the mutex of the port (policy::BridgeMutexName).
bool BridgeMutexHeld(uint16_t port);

// "process 1234 (name.exe)" of the one listening on the port; "" when none
// is known.
std::string ListenerOf(uint16_t port);

}  // namespace doctor
