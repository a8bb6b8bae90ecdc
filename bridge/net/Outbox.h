// Where a connection's messages go out, as the plug-in's side sees it. Any
// thread may call it; the connection sends the messages in the order given
// and decides, in one place (SendQueue), what waits and how much.
#pragma once

#include <string>

namespace bridge {
namespace net {

class Outbox {
 public:
  virtual ~Outbox() = default;
  // The answer to a request the connection took (a result, an exception or
  // an error): exactly one per request.
  virtual void SendAnswer(std::string message) = 0;
  // An event, during a call (before its answer) or raised by the device.
  virtual void SendEvent(std::string message) = 0;
  // The connection closes once what was given has been written (a hello
  // that made no instance: nothing else can be done on it).
  virtual void Finish() = 0;
  // Whether a frame should be made now: the page has credit for one (or, a
  // page that gives none, always). true reserves it: SendFrame or
  // CancelFrame must follow.
  virtual bool ReserveFrame() = 0;
  virtual void SendFrame(std::string message) = 0;
  virtual void CancelFrame() = 0;
};

}  // namespace net
}  // namespace bridge
