// What the network side needs of the rest of the bridge: the checks of a
// request, the log, and the instances, which live on the plug-in's thread.
// Every call comes from the network thread; the instance calls hand their
// work over and return at once (false: the bridge is shutting down and the
// work was not taken). Answers come back through the connection's Outbox,
// or, for the synchronous HTTP calls, through `answered`, from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bridge/Protocol.h"
#include "bridge/net/Outbox.h"

namespace bridge {

struct RequestVerdict {
  bool allowed = false;
  bool ask = false;     // allowed through: the plug-in asks the user itself
  std::string origin;   // normalised, when allowed
  std::string reason;   // why it was refused, for the answer and the log
};

namespace net {

using Answered = std::function<void(SyncAnswer answer)>;

class Backend {
 public:
  virtual ~Backend() = default;

  // `origin` is null when the request had no Origin header.
  virtual RequestVerdict Check(const std::string& host, const std::string* origin) = 0;
  // A local program's GET /v1/status, which has no Origin: only the Host
  // is checked (a page always sends an Origin, and cannot read the answer
  // of a request it makes without one).
  virtual RequestVerdict CheckLocal(const std::string& host) {
    (void)host;
    return RequestVerdict{};
  }
  // An origin that the browser extension gave, for a connection on the
  // pipe: there is no Host to check, only the origin.
  virtual RequestVerdict CheckRelayed(const std::string& origin) {
    RequestVerdict refused;
    refused.reason = "no origin is taken from the pipe (" + origin.substr(0, 200) + ")";
    return refused;
  }
  virtual void Log(const std::string& line) = 0;
  // What GET /v1/status adds for a local program (a request without an
  // Origin): JSON members, each preceded by a comma, or "".
  virtual std::string Status() { return std::string(); }

  // A socket's hello: a new instance `id`, its hello answer (or an error)
  // to `outbox`.
  virtual bool Open(const std::string& id, const std::string& origin, int width, int height,
                    std::shared_ptr<Outbox> outbox) = 0;
  // A socket's hello that names an instance made by a synchronous hello:
  // the instance is the socket's from now on, if the token and origin are
  // its own; the hello answer (or an error) to `outbox`.
  virtual bool Adopt(const std::string& id, const std::string& token, const std::string& origin,
                     std::shared_ptr<Outbox> outbox) = 0;
  // A request of the socket that owns instance `id`.
  virtual bool Run(const std::string& id, Request request, std::shared_ptr<Outbox> outbox) = 0;
  // The socket `owner` closed: its instance goes. With a null owner, the
  // instance goes only if no socket has taken it over.
  virtual bool Close(const std::string& id, std::shared_ptr<Outbox> owner) = 0;

  // The synchronous calls: a hello that makes instance `id`, and a call on
  // an instance; the answer carries the events raised meanwhile.
  virtual bool OpenSync(const std::string& id, const std::string& origin, int width, int height,
                        Answered answered) = 0;
  virtual bool RunSync(SyncCall call, const std::string& origin, Answered answered) = 0;
};

}  // namespace net
}  // namespace bridge
