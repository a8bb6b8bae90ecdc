#include "bridge/Instances.h"

#include <random>

#include "tools/console/SimulatorControls.h"

namespace bridge {

double NowMilliseconds() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // 100 ns ticks since 1601.
  return static_cast<double>(ticks - 116444736000000000ull) / 10000.0;
}

std::string RandomToken() {
  std::random_device source;
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 4; ++i) {
    const uint32_t word = source();
    for (int k = 0; k < 8; ++k) token += kHex[(word >> (4 * k)) & 0xF];
  }
  return token;
}

Instances::Instances(PluginProcess& process, WindowThread& thread, BridgeLog& log)
    : process_(process), thread_(thread), log_(log) {}

Instances::~Instances() {
  CloseAll();
  thread_.SetTicker(0, nullptr);
}

bool Instances::Open(const std::string& id, const std::string& origin, int width, int height,
                     std::shared_ptr<Outbox> outbox) {
  if (entries_.count(id) != 0) return false;
  std::weak_ptr<Outbox> events = outbox;
  auto instance = std::make_unique<PageInstance>(process_, origin, [events](const PageEvent& e) {
    if (auto out = events.lock()) out->SendText(FormatEvent(e));
  });
  Entry& entry = entries_[id];
  entry.outbox = outbox;
  entry.token = RandomToken();
  std::string error;
  std::vector<PageEvent> opening;  // the first paint's, sent after the hello
  if (!instance->Open(width, height, &opening, &error)) {
    entries_.erase(id);
    log_.Write("no instance for " + origin + ": " + error);
    ProtocolError failure;
    failure.code = "no-instance";
    failure.message = "the plug-in could not make an instance: " + error;
    outbox->SendText(FormatError(failure));
    return false;
  }
  entry.instance = std::move(instance);
  HelloAnswer hello;
  hello.bridgeVersion = process_.Version();
  hello.pluginVersion = process_.Version();
  hello.mimeType = process_.MimeType();
  hello.instance = id;
  hello.token = entry.token;
  hello.origin = origin;
  hello.bridgeStarted = bridgeStarted_;
  log_.Write("instance " + id + " made for " + origin + " (" + std::to_string(entries_.size()) +
             " open)");
  outbox->SendText(FormatHello(hello));
  for (const PageEvent& event : opening) outbox->SendText(FormatEvent(event));
  return true;
}

void Instances::Close(const std::string& instanceId) {
  auto found = entries_.find(instanceId);
  if (found == entries_.end()) return;
  // Taken out first: NPP_Destroy may raise events or run messages.
  Entry entry = std::move(found->second);
  entries_.erase(found);
  entry.instance.reset();
  log_.Write("instance " + instanceId + " destroyed (" + std::to_string(entries_.size()) +
             " open)");
  UpdateTicker();
}

void Instances::CloseAll() {
  while (!entries_.empty()) Close(entries_.begin()->first);
}

void Instances::Run(const std::string& instanceId, const Request& request) {
  auto found = entries_.find(instanceId);
  if (found == entries_.end() || found->second.instance == nullptr) return;
  std::shared_ptr<Outbox> outbox = found->second.outbox;
  if (request.kind == RequestKind::Watch) {
    found->second.watched = request.video;
    UpdateTicker();
    outbox->SendText(FormatResult(request.id, Value::Undefined()));
    return;
  }
  if (request.kind == RequestKind::Simulate) {
    // As the console's :button, :face and :liveness: the virtual camera's
    // controls, found in the loaded SDK; the vendor's SDK has none.
    console::SimulatorControls controls;
    std::string error;
    const bool done = request.simulated == "button" ? controls.PressButton(request.simulatedCode, &error)
                      : request.simulated == "face" ? controls.PresentFace(request.simulatedPath, &error)
                      : controls.SendLivingResult(request.simulatedCode, &error);
    if (done) {
      outbox->SendText(FormatResult(request.id, Value::Undefined()));
    } else {
      ProtocolError failure;
      failure.code = "no-simulator";
      failure.message = error;
      failure.hasId = true;
      failure.id = request.id;
      outbox->SendText(FormatError(failure));
    }
    return;
  }
  CallOutcome outcome = found->second.instance->Run(request);
  for (const PageEvent& event : outcome.events) outbox->SendText(FormatEvent(event));
  outbox->SendText(std::move(outcome.answer));
}

std::string Instances::RunSync(const SyncCall& call, const std::string& origin) {
  ProtocolError refusal;
  refusal.hasId = true;
  refusal.id = call.request.id;
  auto found = entries_.find(call.instance);
  if (found == entries_.end() || found->second.instance == nullptr) {
    refusal.code = "no-instance";
    refusal.message = "no instance " + call.instance + " (its socket closed, or the bridge restarted)";
  } else if (found->second.token != call.token ||
             found->second.instance->Origin() != origin) {
    refusal.code = "forbidden";
    refusal.message = "the instance belongs to another page";
  } else {
    CallOutcome outcome = found->second.instance->Run(call.request);
    return FormatSyncAnswer(outcome.events, outcome.answer);
  }
  return FormatSyncAnswer({}, FormatError(refusal));
}

void Instances::UpdateTicker() {
  bool any = false;
  for (const auto& entry : entries_) any = any || entry.second.watched;
  if (any == ticking_) return;
  ticking_ = any;
  if (any) thread_.SetTicker(kFrameMilliseconds, [this] { SendFrames(); });
  else thread_.SetTicker(0, nullptr);
}

void Instances::SendFrames() {
  for (auto& item : entries_) {
    Entry& entry = item.second;
    if (!entry.watched || entry.instance == nullptr) continue;
    FrameHeader header;
    std::string jpeg;
    header.drawnAt = NowMilliseconds();
    if (!encoder_.Capture(entry.instance->Window(), &jpeg, &header.width, &header.height)) continue;
    header.sequence = ++entry.frames;
    entry.outbox->SendFrame(FormatFrame(header, jpeg));
  }
}

}  // namespace bridge
