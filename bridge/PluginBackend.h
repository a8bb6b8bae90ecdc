// The network side's view of the bridge on Windows: the checks of the
// site-lock policy, the bridge's log, and the instances, each request
// handed over to the window thread, where everything NPAPI runs. Each
// request is kept in flight until done, so that it is answered even when
// the part holding the plug-in ends, and its work is timed by the watch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bridge/net/Backend.h"

namespace bridge {

class BridgeLog;
class CallWatch;
class InFlight;
class Instances;
class WindowThread;

struct BackendParts {
  WindowThread& thread;
  Instances& instances;
  BridgeLog& log;
  InFlight& inFlight;
  CallWatch* watch = nullptr;      // null: nothing is timed
  uint32_t callLimitMs = 30000;
  std::function<std::string()> status;  // the members /v1/status adds for local programs
};

class PluginBackend : public net::Backend {
 public:
  PluginBackend(BackendParts parts, uint16_t port) : parts_(std::move(parts)), port_(port) {}

  RequestVerdict Check(const std::string& host, const std::string* origin) override;
  RequestVerdict CheckLocal(const std::string& host) override;
  RequestVerdict CheckRelayed(const std::string& origin) override;
  void Log(const std::string& line) override;
  std::string Status() override;
  bool Open(const std::string& id, const std::string& origin, int width, int height,
            std::shared_ptr<net::Outbox> outbox) override;
  bool Adopt(const std::string& id, const std::string& token, const std::string& origin,
             std::shared_ptr<net::Outbox> outbox) override;
  bool Run(const std::string& id, Request request, std::shared_ptr<net::Outbox> outbox) override;
  bool Close(const std::string& id, std::shared_ptr<net::Outbox> owner) override;
  bool OpenSync(const std::string& id, const std::string& origin, int width, int height,
                net::Answered answered) override;
  bool RunSync(SyncCall call, const std::string& origin, net::Answered answered) override;

 private:
  // Posts `work` of instance `instance`, timed as `what`, kept in flight
  // under `key` until it ran.
  bool Post(const std::string& instance, uint64_t key, std::string what, uint32_t limitMs,
            std::function<void()> work);

  BackendParts parts_;
  uint16_t port_;
};

}  // namespace bridge
