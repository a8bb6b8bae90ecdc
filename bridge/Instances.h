// The instances of the connected pages, by id, on the window thread: made
// at a connection's hello (or a synchronous hello, whose instance a socket
// then takes over), called by its messages (and by synchronous HTTP calls
// that carry its token), destroyed when its socket closes. At most a set
// number exist at once. Frames of the live video are read here for the
// instances whose page watches and has credit for one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/BridgeLog.h"
#include "bridge/FrameEncodingThread.h"
#include "bridge/PageInstance.h"
#include "bridge/PluginProcess.h"
#include "bridge/Protocol.h"
#include "bridge/WindowThread.h"
#include "bridge/net/Outbox.h"

namespace bridge {

// Frames are due on a schedule of 30 a second, and the timer is armed
// afresh for each next one. Windows rounds a window timer up to its clock
// tick (15.6 ms unless a program raised it): a timer of a fixed 33 ms would
// come every 47 ms, 21 frames a second. On the schedule a frame comes at
// most a tick late and the rate stays 30.
constexpr double kFramePeriodMilliseconds = 1000.0 / 30;

class Instances {
 public:
  using Outbox = net::Outbox;

  Instances(PluginProcess& process, WindowThread& thread, BridgeLog& log, size_t maxInstances);
  ~Instances();  // every instance destroyed, before the plug-in is shut down
  Instances(const Instances&) = delete;
  Instances& operator=(const Instances&) = delete;

  // A socket's hello: a new instance `instanceId` for `origin`, the socket's
  // own. The hello answer, or an error message, goes to `outbox`; false
  // when no instance was made.
  bool Open(const std::string& instanceId, const std::string& origin, int width, int height,
            std::shared_ptr<Outbox> outbox);
  // A synchronous hello: a new instance that no socket has yet. Its answer
  // (the hello, with the events of the first paint) or an error.
  std::string OpenSync(const std::string& instanceId, const std::string& origin, int width, int height);
  // A socket takes over an instance of OpenSync, given its token from the
  // same origin; the hello answer, then the events raised meanwhile, go to
  // `outbox`, or an error.
  void Adopt(const std::string& instanceId, const std::string& token, const std::string& origin,
             std::shared_ptr<Outbox> outbox);
  // The socket `owner` closed: its instance goes. A null owner closes the
  // instance only when no socket took it over.
  void Close(const std::string& instanceId, const std::shared_ptr<Outbox>& owner);
  // A message of the socket `from`, which must own the instance: its
  // events, then its answer, go out.
  void Run(const std::string& instanceId, const Request& request, const std::shared_ptr<Outbox>& from);
  // A synchronous call: its answer with the events raised meanwhile, or a
  // refusal (unknown instance, wrong token, another origin) as an error.
  SyncAnswer RunSync(const SyncCall& call, const std::string& origin);

  // The site lock's question that the instance's page raised, if one is
  // open, is answered "not this time" (the page went): the call that asked
  // it returns, and the instance can then be closed.
  void DismissQuestions(const std::string& instanceId, const std::shared_ptr<Outbox>& owner);
  // Destroys every instance (the bridge stops).
  void CloseAll();
  size_t Count() const { return entries_.size(); }
  void SetBridgeStarted(uint64_t ms) { bridgeStarted_ = ms; }
  // What every hello says of the parts before this one (see HelloAnswer).
  void SetRestarts(uint32_t restarts, std::string lastEnd) {
    restarts_ = restarts;
    lastEnd_ = std::move(lastEnd);
  }

 private:
  struct Entry {
    std::unique_ptr<PageInstance> instance;  // never null: an entry is made with its instance
    std::shared_ptr<Outbox> outbox;          // null until a socket has the instance
    std::string token;
    bool watched = false;
    uint32_t frames = 0;
    std::vector<std::string> heldEvents;  // raised while no socket had it
  };
  // The instance, or null with `failure` filled (no room, or the plug-in
  // could not make one); `opening` gets the first paint's events.
  Entry* Make(const std::string& id, const std::string& origin, int width, int height,
              std::vector<PageEvent>* opening, ProtocolError* failure);
  std::string HelloFor(const std::string& id, const Entry& entry) const;
  void Deliver(const std::string& id, const PageEvent& event);
  void UpdateTicker();
  void SendFrames();
  void ArmFrameTimer();

  PluginProcess& process_;
  WindowThread& thread_;
  BridgeLog& log_;
  const size_t maxInstances_;
  FrameEncodingThread encoding_;
  std::map<std::string, Entry> entries_;
  uint64_t bridgeStarted_ = 0;
  uint32_t restarts_ = 0;
  std::string lastEnd_;
  bool ticking_ = false;
  double nextFrameDue_ = 0;  // MonotonicMilliseconds
  uint64_t busyRefusals_ = 0;  // since the last line about them
  double busyLoggedAt_ = -1e18;
};

// Milliseconds since 1970 (UTC), to the precision the system keeps.
double NowMilliseconds();
// Milliseconds of a clock that only goes forward (the performance counter).
double MonotonicMilliseconds();
// 32 hexadecimal digits from the system's random source.
std::string RandomToken();

}  // namespace bridge
