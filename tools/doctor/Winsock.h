// Winsock started for the lifetime of an object, for the checks that open
// sockets.
#pragma once

// winsock2.h before windows.h, which would bring the old winsock.h.
#include <winsock2.h>

namespace doctor {

class Winsock {
 public:
  Winsock() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~Winsock() {
    if (started_) WSACleanup();
  }
  Winsock(const Winsock&) = delete;
  Winsock& operator=(const Winsock&) = delete;
  bool Started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace doctor
