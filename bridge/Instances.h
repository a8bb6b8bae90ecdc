// The instances of the connected pages, by id, on the window thread: made
// at a connection's hello, called by its messages (and by synchronous HTTP
// calls that carry its token), destroyed when its socket closes. Frames of
// the live video are read here for the instances whose page watches.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "bridge/BridgeLog.h"
#include "bridge/FrameEncoder.h"
#include "bridge/PageInstance.h"
#include "bridge/PluginProcess.h"
#include "bridge/Protocol.h"
#include "bridge/WindowThread.h"

namespace bridge {

// Where a connection's messages go out; any thread may call it, the
// connection sends them in the order given.
class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void SendText(std::string message) = 0;
  // A frame replaces a frame not yet sent: a slow page gets fewer frames,
  // never older ones.
  virtual void SendFrame(std::string message) = 0;
};

// The period of the frame timer: 30 frames a second at most.
constexpr unsigned kFrameMilliseconds = 33;

class Instances {
 public:
  Instances(PluginProcess& process, WindowThread& thread, BridgeLog& log);
  ~Instances();  // every instance destroyed, before the plug-in is shut down
  Instances(const Instances&) = delete;
  Instances& operator=(const Instances&) = delete;

  // A page's hello: a new instance `instanceId` for `origin`. The hello
  // answer, or an error message, goes to `outbox`; false when no instance
  // was made.
  bool Open(const std::string& instanceId, const std::string& origin, int width, int height,
            std::shared_ptr<Outbox> outbox);
  void Close(const std::string& instanceId);
  // A message of the instance's socket: its events, then its answer, go out.
  void Run(const std::string& instanceId, const Request& request);
  // A synchronous call: its answer with the events raised meanwhile, or a
  // refusal (unknown instance, wrong token, another origin) as an error.
  std::string RunSync(const SyncCall& call, const std::string& origin);

  // Destroys every instance (the bridge stops).
  void CloseAll();
  size_t Count() const { return entries_.size(); }
  void SetBridgeStarted(uint64_t ms) { bridgeStarted_ = ms; }

 private:
  struct Entry {
    std::unique_ptr<PageInstance> instance;
    std::shared_ptr<Outbox> outbox;
    std::string token;
    bool watched = false;
    uint32_t frames = 0;
  };
  void UpdateTicker();
  void SendFrames();

  PluginProcess& process_;
  WindowThread& thread_;
  BridgeLog& log_;
  FrameEncoder encoder_;
  std::map<std::string, Entry> entries_;
  uint64_t bridgeStarted_ = 0;
  bool ticking_ = false;
};

// Milliseconds since 1970 (UTC), to the precision the system keeps.
double NowMilliseconds();
// 32 hexadecimal digits from the system's random source.
std::string RandomToken();

}  // namespace bridge
