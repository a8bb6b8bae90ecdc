#include "bridge/PluginBackend.h"

#include "bridge/BridgeLog.h"
#include "bridge/Instances.h"
#include "bridge/RequestChecks.h"
#include "bridge/WindowThread.h"

namespace bridge {

RequestVerdict PluginBackend::Check(const std::string& host, const std::string* origin) {
  return CheckRequest(host, origin, port_);
}

void PluginBackend::Log(const std::string& line) { log_.Write(line); }

bool PluginBackend::Open(const std::string& id, const std::string& origin, int width, int height,
                         std::shared_ptr<net::Outbox> outbox) {
  Instances& instances = instances_;
  return thread_.Post([&instances, id, origin, width, height, outbox] {
    instances.Open(id, origin, width, height, outbox);
  });
}

bool PluginBackend::Adopt(const std::string& id, const std::string& token, const std::string& origin,
                          std::shared_ptr<net::Outbox> outbox) {
  Instances& instances = instances_;
  return thread_.Post([&instances, id, token, origin, outbox] {
    instances.Adopt(id, token, origin, outbox);
  });
}

bool PluginBackend::Run(const std::string& id, Request request,
                        std::shared_ptr<net::Outbox> outbox) {
  Instances& instances = instances_;
  return thread_.Post([&instances, id, r = std::move(request), outbox] { instances.Run(id, r, outbox); });
}

bool PluginBackend::Close(const std::string& id, std::shared_ptr<net::Outbox> owner) {
  Instances& instances = instances_;
  return thread_.Post([&instances, id, owner] { instances.Close(id, owner); });
}

bool PluginBackend::OpenSync(const std::string& id, const std::string& origin, int width, int height,
                             net::Answered answered) {
  Instances& instances = instances_;
  return thread_.Post([&instances, id, origin, width, height, answered] {
    answered(instances.OpenSync(id, origin, width, height));
  });
}

bool PluginBackend::RunSync(SyncCall call, const std::string& origin, net::Answered answered) {
  Instances& instances = instances_;
  return thread_.Post([&instances, c = std::move(call), origin, answered] {
    answered(instances.RunSync(c, origin));
  });
}

}  // namespace bridge
