// The bridge's named pipe, where the browser extension's relay connects:
// one instance waits for a client at a time, and each client is served as a
// page's socket is. Only the user who runs the bridge may open it, and only
// from this PC; a pipe of that name that another program made first is
// found out, not shared.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include <boost/asio.hpp>

namespace bridge {
namespace net {

struct Context;

class PipeListener : public std::enable_shared_from_this<PipeListener> {
 public:
  PipeListener(boost::asio::io_context& io, Context& context, std::wstring name);
  ~PipeListener();
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;

  // Makes the first instance and waits for clients. A name still held a
  // moment after a restart (a relay of the part before has its end open
  // yet) is tried again for a few seconds; the log says when it stays
  // taken.
  void Start();
  void Close();

 private:
  HANDLE NewInstance(bool first, DWORD* error);
  void Accept();

  boost::asio::io_context& io_;
  Context& context_;
  std::wstring name_;
  HANDLE waiting_ = INVALID_HANDLE_VALUE;  // made, not yet waiting for a client
  std::weak_ptr<boost::asio::windows::stream_handle> waitingStream_;  // waiting for one
  boost::asio::steady_timer retry_;
  int attempts_ = 0;
  bool closed_ = false;
};

}  // namespace net
}  // namespace bridge
