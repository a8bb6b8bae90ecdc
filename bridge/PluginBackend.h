// The network side's view of the bridge on Windows: the checks of the
// site-lock policy, the bridge's log, and the instances, each request
// handed over to the window thread, where everything NPAPI runs.
#pragma once

#include <cstdint>

#include "bridge/net/Backend.h"

namespace bridge {

class BridgeLog;
class Instances;
class WindowThread;

class PluginBackend : public net::Backend {
 public:
  PluginBackend(WindowThread& thread, Instances& instances, BridgeLog& log, uint16_t port)
      : thread_(thread), instances_(instances), log_(log), port_(port) {}

  RequestVerdict Check(const std::string& host, const std::string* origin) override;
  void Log(const std::string& line) override;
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
  WindowThread& thread_;
  Instances& instances_;
  BridgeLog& log_;
  uint16_t port_;
};

}  // namespace bridge
