/*
 * Turns the network side's requests into work posted to the window thread. An open, adopt or run
 * first takes a key from inFlight, which registers whoever waits for the answer; Post then times
 * the work, runs it and removes the key. The posted lambdas carry references to the instances and
 * inFlight and the bare watch pointer, so these have to outlive the work.
 */
#include "bridge/PluginBackend.h"

#include "bridge/BridgeLog.h"
#include "bridge/CallLimits.h"
#include "bridge/CallWatch.h"
#include "bridge/InFlight.h"
#include "bridge/Instances.h"
#include "bridge/RequestChecks.h"
#include "bridge/WindowThread.h"

namespace bridge {

RequestVerdict PluginBackend::Check(const std::string& host, const std::string* origin) {
  return CheckRequest(host, origin, port_);
}

RequestVerdict PluginBackend::CheckRelayed(const std::string& origin) { return CheckOrigin(origin); }

RequestVerdict PluginBackend::CheckLocal(const std::string& host) {
  RequestVerdict verdict;
  // Judged by the Host header alone; no page origin comes into it.
  verdict.allowed = IsBridgeHost(host, port_);
  if (!verdict.allowed) verdict.reason = "the Host header is not the bridge's loopback address and port";
  return verdict;
}

void PluginBackend::Log(const std::string& line) { parts_.log.Write(line); }

std::string PluginBackend::Status() { return parts_.status ? parts_.status() : std::string(); }

// Key 0 stands for work that has no entry in flight. False means the thread did not take the work:
// the key is taken out again and the caller learns that nothing will run.
bool PluginBackend::Post(const std::string& instance, uint64_t key, std::string what, uint32_t limitMs,
                         std::function<void()> work) {
  InFlight& inFlight = parts_.inFlight;
  CallWatch* watch = parts_.watch;
  const bool posted = parts_.thread.Post(instance, [&inFlight, watch, key, what = std::move(what), limitMs, work] {
    // Lives to the end of the lambda, so the timing covers the work itself.
    CallWatch::Scope timed(watch, WatchedWork{what, limitMs, key});
    work();
    inFlight.Remove(key);
  });
  if (!posted && key != 0) inFlight.Remove(key);
  return posted;
}

bool PluginBackend::Open(const std::string& id, const std::string& origin, int width, int height,
                         std::shared_ptr<net::Outbox> outbox) {
  Instances& instances = parts_.instances;
  const uint64_t key = parts_.inFlight.Add(outbox, false, 0);
  if (key == 0) return true;  // answered already: the part is ending
  return Post(id, key, "the hello of instance " + id, parts_.callLimitMs, [&instances, id, origin, width, height, outbox] {
    instances.Open(id, origin, width, height, outbox);
  });
}

bool PluginBackend::Adopt(const std::string& id, const std::string& token, const std::string& origin,
                          std::shared_ptr<net::Outbox> outbox) {
  Instances& instances = parts_.instances;
  const uint64_t key = parts_.inFlight.Add(outbox, false, 0);
  if (key == 0) return true;  // answered already: the part is ending
  return Post(id, key, "the hello of instance " + id, parts_.callLimitMs,
              [&instances, id, token, origin, outbox] { instances.Adopt(id, token, origin, outbox); });
}

bool PluginBackend::Run(const std::string& id, Request request, std::shared_ptr<net::Outbox> outbox) {
  Instances& instances = parts_.instances;
  // Registered with the request's own id, where the hellos pass false and 0.
  const uint64_t key = parts_.inFlight.Add(outbox, true, request.id);
  if (key == 0) return true;  // answered already: the part is ending
  // The description and the limit are taken while request is still whole; the lambda below moves
  // it away.
  std::string what = DescribeRequest(request, id);
  const uint32_t limit = CallLimitMs(request, parts_.callLimitMs);
  return Post(id, key, std::move(what), limit,
              [&instances, id, r = std::move(request), outbox] { instances.Run(id, r, outbox); });
}

bool PluginBackend::Close(const std::string& id, std::shared_ptr<net::Outbox> owner) {
  Instances& instances = parts_.instances;
  // A question the page left open goes with it now, as "not this time",
  // even while the call that asked it is still running.
  parts_.thread.Post([&instances, id, owner] { instances.DismissQuestions(id, owner); });
  // Posted after the dismissal, and with key 0, as a close has no answer to keep in flight.
  return Post(id, 0, "closing instance " + id, parts_.callLimitMs,
              [&instances, id, owner] { instances.Close(id, owner); });
}

bool PluginBackend::OpenSync(const std::string& id, const std::string& origin, int width, int height,
                             net::Answered answered) {
  Instances& instances = parts_.instances;
  InFlight& inFlight = parts_.inFlight;
  const uint64_t key = inFlight.Add(answered);
  if (key == 0) return true;  // answered already: the part is ending
  return Post(id, key, "the hello of instance " + id, parts_.callLimitMs,
              [&instances, &inFlight, key, id, origin, width, height, answered] {
                // The entry stays in flight while this runs, so the caller can still be answered
                // if the part ends meanwhile.
                std::string answer = instances.OpenSync(id, origin, width, height);
                inFlight.Remove(key);  // before the answer: never two
                answered(std::move(answer));
              });
}

bool PluginBackend::RunSync(SyncCall call, const std::string& origin, net::Answered answered) {
  Instances& instances = parts_.instances;
  InFlight& inFlight = parts_.inFlight;
  const uint64_t key = inFlight.Add(answered);
  if (key == 0) return true;  // answered already: the part is ending
  std::string what = DescribeRequest(call.request, call.instance);
  const uint32_t limit = CallLimitMs(call.request, parts_.callLimitMs);
  // Copied because call is moved into the lambda within the same call expression, and C++ does not
  // fix the order in which arguments are evaluated.
  const std::string instance = call.instance;
  return Post(instance, key, std::move(what), limit, [&instances, &inFlight, key, c = std::move(call), origin, answered] {
    SyncAnswer answer = instances.RunSync(c, origin);
    // Removed here because Post's own removal comes after the work, and so after the answer has
    // gone out.
    inFlight.Remove(key);
    answered(std::move(answer));
  });
}

}  // namespace bridge
