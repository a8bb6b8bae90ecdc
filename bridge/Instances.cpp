#include "bridge/Instances.h"

#include <cmath>
#include <random>

#include "host/SimulatorControls.h"
#include "host/WindowPixels.h"
#include "policy/AskDialog.h"

namespace bridge {

double NowMilliseconds() {
  // The precise clock where the system has one (Windows 8 on); the plain one
  // may be a tick of the scheduler behind, which a frame's drawnAt would show.
  using ReadClock = void(WINAPI*)(LPFILETIME);
  static const ReadClock readClock = [] {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC precise =
        kernel != nullptr ? GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime") : nullptr;
    return precise != nullptr ? reinterpret_cast<ReadClock>(reinterpret_cast<void*>(precise))
                              : &GetSystemTimeAsFileTime;
  }();
  FILETIME now;
  readClock(&now);
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // 100 ns ticks since 1601.
  return static_cast<double>(ticks - 116444736000000000ull) / 10000.0;
}

double MonotonicMilliseconds() {
  static const double ticksPerMillisecond = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / ticksPerMillisecond;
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

namespace {

// Events raised while no socket has the instance (between a synchronous
// hello and its socket) wait for it, up to this many.
const size_t kMaxHeldEvents = 64;
// One line in the log per this long about pages refused for want of room.
const double kBusyLogPeriodMilliseconds = 60000;

ProtocolError Refusal(const std::string& code, const std::string& message, const Request* request) {
  ProtocolError error;
  error.code = code;
  error.message = message;
  if (request != nullptr) {
    error.hasId = true;
    error.id = request->id;
  }
  return error;
}

}  // namespace

Instances::Instances(PluginProcess& process, WindowThread& thread, BridgeLog& log, size_t maxInstances)
    : process_(process), thread_(thread), log_(log), maxInstances_(maxInstances) {}

Instances::~Instances() {
  CloseAll();
  thread_.SetTicker(0, nullptr);
}

Instances::Entry* Instances::Make(const std::string& id, const std::string& origin, int width,
                                  int height, std::vector<PageEvent>* opening,
                                  ProtocolError* failure) {
  if (entries_.count(id) != 0) {
    *failure = Refusal("no-instance", "the instance " + id + " exists already", nullptr);
    return nullptr;
  }
  if (entries_.size() >= maxInstances_) {
    ++busyRefusals_;
    const double now = MonotonicMilliseconds();
    if (now - busyLoggedAt_ >= kBusyLogPeriodMilliseconds) {
      log_.Write("no instance for " + origin + ": " + std::to_string(entries_.size()) +
                 " pages are open, the most allowed (BridgeMaxInstances); " +
                 std::to_string(busyRefusals_) + " pages refused so since the last such line");
      busyLoggedAt_ = now;
      busyRefusals_ = 0;
    }
    *failure = Refusal("busy", "the bridge serves at most " + std::to_string(maxInstances_) +
                                   " pages at once: close another page that uses the camera",
                       nullptr);
    failure->limit = static_cast<int>(maxInstances_);
    return nullptr;
  }
  auto instance = std::make_unique<PageInstance>(
      process_, origin, [this, id](const PageEvent& e) { Deliver(id, e); });
  std::string error;
  if (!instance->Open(width, height, opening, &error)) {
    log_.Write("no instance for " + origin + ": " + error);
    *failure = Refusal("no-instance", "the plug-in could not make an instance: " + error, nullptr);
    return nullptr;
  }
  Entry& entry = entries_[id];
  entry.instance = std::move(instance);
  entry.token = RandomToken();
  log_.Write("instance " + id + " made for " + origin + " (" + std::to_string(entries_.size()) +
             " open)");
  return &entry;
}

std::string Instances::HelloFor(const std::string& id, const Entry& entry) const {
  HelloAnswer hello;
  hello.bridgeVersion = process_.Version();
  hello.pluginVersion = process_.Version();
  hello.mimeType = process_.MimeType();
  hello.instance = id;
  hello.token = entry.token;
  hello.origin = entry.instance->Origin();
  hello.bridgeStarted = bridgeStarted_;
  hello.restarts = restarts_;
  hello.lastEnd = lastEnd_;
  return FormatHello(hello);
}

void Instances::Deliver(const std::string& id, const PageEvent& event) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;  // the instance is going: nobody to tell
  Entry& entry = found->second;
  if (entry.outbox != nullptr) entry.outbox->SendEvent(FormatEvent(event));
  else if (entry.heldEvents.size() < kMaxHeldEvents) entry.heldEvents.push_back(FormatEvent(event));
}

bool Instances::Open(const std::string& id, const std::string& origin, int width, int height,
                     std::shared_ptr<Outbox> outbox) {
  std::vector<PageEvent> opening;  // the first paint's, sent after the hello
  ProtocolError failure;
  Entry* entry = Make(id, origin, width, height, &opening, &failure);
  if (entry == nullptr) {
    outbox->SendAnswer(FormatError(failure));
    outbox->Finish();
    return false;
  }
  entry->outbox = outbox;
  outbox->SendAnswer(HelloFor(id, *entry));
  for (const PageEvent& event : opening) outbox->SendEvent(FormatEvent(event));
  return true;
}

std::string Instances::OpenSync(const std::string& id, const std::string& origin, int width, int height) {
  std::vector<PageEvent> opening;
  ProtocolError failure;
  Entry* entry = Make(id, origin, width, height, &opening, &failure);
  if (entry == nullptr) return FormatSyncAnswer({}, FormatError(failure));
  return FormatSyncAnswer(opening, HelloFor(id, *entry));
}

void Instances::Adopt(const std::string& id, const std::string& token, const std::string& origin,
                      std::shared_ptr<Outbox> outbox) {
  auto found = entries_.find(id);
  if (found == entries_.end()) {
    outbox->SendAnswer(FormatError(Refusal(
        "no-instance", "no instance " + Shortened(id) + " waits for a socket (one that none took over " +
                           "in time is closed)", nullptr)));
    outbox->Finish();
    return;
  }
  Entry& entry = found->second;
  if (entry.outbox != nullptr || entry.token != token || entry.instance->Origin() != origin) {
    outbox->SendAnswer(FormatError(Refusal("forbidden", "the instance belongs to another page", nullptr)));
    outbox->Finish();
    return;
  }
  entry.outbox = outbox;
  outbox->SendAnswer(HelloFor(id, entry));
  for (std::string& event : entry.heldEvents) outbox->SendEvent(std::move(event));
  entry.heldEvents.clear();
  UpdateTicker();
}

void Instances::Close(const std::string& instanceId, const std::shared_ptr<Outbox>& owner) {
  auto found = entries_.find(instanceId);
  if (found == entries_.end() || found->second.outbox != owner) return;
  // Copied before the entry goes: the caller's arguments may be the
  // entry's own key and outbox (CloseAll's are).
  const std::string id = instanceId;
  const bool unowned = owner == nullptr;
  // Taken out first: NPP_Destroy may raise events or run messages.
  Entry entry = std::move(found->second);
  entries_.erase(found);
  entry.instance.reset();
  log_.Write("instance " + id + " destroyed (" + std::to_string(entries_.size()) + " open)" +
             (unowned ? ": no socket took it over in time" : ""));
  UpdateTicker();
}

namespace {

struct QuestionSearch {
  HWND owner;
  int dismissed;
};

BOOL CALLBACK DismissQuestionOf(HWND window, LPARAM search) {
  auto* s = reinterpret_cast<QuestionSearch*>(search);
  if (GetWindow(window, GW_OWNER) == s->owner && policy::IsAskDialog(window)) {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ++s->dismissed;
  }
  return TRUE;
}

}  // namespace

void Instances::DismissQuestions(const std::string& instanceId, const std::shared_ptr<Outbox>& owner) {
  const auto found = entries_.find(instanceId);
  if (found == entries_.end() || found->second.outbox != owner) return;
  // A dialog's owner is the top-level window of the one it was given.
  QuestionSearch search{GetAncestor(found->second.instance->Window(), GA_ROOT), 0};
  if (search.owner == nullptr) return;
  EnumThreadWindows(GetCurrentThreadId(), DismissQuestionOf, reinterpret_cast<LPARAM>(&search));
  if (search.dismissed > 0)
    log_.Write("instance " + instanceId + ": its page went while the site lock's question was open: not this time");
}

void Instances::CloseAll() {
  while (!entries_.empty()) Close(entries_.begin()->first, entries_.begin()->second.outbox);
}

void Instances::Run(const std::string& instanceId, const Request& request,
                    const std::shared_ptr<Outbox>& outbox) {
  auto found = entries_.find(instanceId);
  if (found == entries_.end()) {
    outbox->SendAnswer(FormatError(Refusal("no-instance", "the instance " + Shortened(instanceId) +
                                                            " is gone", &request)));
    return;
  }
  if (found->second.outbox != outbox) {
    outbox->SendAnswer(FormatError(Refusal("forbidden", "the instance belongs to another page", &request)));
    return;
  }
  if (request.kind == RequestKind::Watch) {
    found->second.watched = request.video;
    UpdateTicker();
    outbox->SendAnswer(FormatResult(request.id, Value::Undefined()));
    return;
  }
  if (request.kind == RequestKind::Simulate) {
    // As the console's :button, :face and :liveness: the virtual camera's
    // controls, found in the loaded SDK; the vendor's SDK has none.
    host::SimulatorControls controls;
    std::string error;
    const bool done = request.simulated == "button" ? controls.PressButton(request.simulatedCode, &error)
                      : request.simulated == "face" ? controls.PresentFace(request.simulatedPath, &error)
                      : request.simulated == "liveness"
                          ? controls.SendLivingResult(request.simulatedCode, &error)
                          : controls.ArmFault(request.simulatedPath, request.simulated == "hang",
                                              request.simulatedCode, &error);
    if (done) outbox->SendAnswer(FormatResult(request.id, Value::Undefined()));
    else outbox->SendAnswer(FormatError(Refusal("no-simulator", error, &request)));
    return;
  }
  CallOutcome outcome = found->second.instance->Run(request);
  for (const PageEvent& event : outcome.events) outbox->SendEvent(FormatEvent(event));
  outbox->SendAnswer(std::move(outcome.answer));
}

SyncAnswer Instances::RunSync(const SyncCall& call, const std::string& origin) {
  ProtocolError refusal = Refusal("", "", &call.request);
  auto found = entries_.find(call.instance);
  if (found == entries_.end()) {
    refusal.code = "no-instance";
    refusal.message = "no instance " + Shortened(call.instance) +
                      " (its socket closed, or the bridge restarted)";
  } else if (found->second.token != call.token || found->second.instance->Origin() != origin) {
    refusal.code = "forbidden";
    refusal.message = "the instance belongs to another page";
  } else {
    return found->second.instance->RunSync(call.request, call.splitText);
  }
  return FormatSyncAnswer({}, FormatError(refusal));
}

void Instances::UpdateTicker() {
  bool any = false;
  for (const auto& entry : entries_) any = any || (entry.second.watched && entry.second.outbox);
  if (any == ticking_) return;
  ticking_ = any;
  if (any) {
    nextFrameDue_ = MonotonicMilliseconds() + kFramePeriodMilliseconds;
    thread_.SetTicker(static_cast<UINT>(std::ceil(kFramePeriodMilliseconds)), [this] { SendFrames(); });
  } else {
    thread_.SetTicker(0, nullptr);
  }
}

void Instances::ArmFrameTimer() {
  const double wait = nextFrameDue_ - MonotonicMilliseconds();
  thread_.RearmTicker(wait < 1 ? 1u : static_cast<UINT>(std::ceil(wait)));
}

void Instances::SendFrames() {
  const double now = MonotonicMilliseconds();
  if (now < nextFrameDue_ - 1) return ArmFrameTimer();  // not due yet
  // Behind by more than a period (a long call held the thread): the
  // schedule starts again from now rather than sending the missed frames.
  nextFrameDue_ = now - nextFrameDue_ > kFramePeriodMilliseconds ? now + kFramePeriodMilliseconds
                                                                : nextFrameDue_ + kFramePeriodMilliseconds;
  for (auto& item : entries_) {
    Entry& entry = item.second;
    if (!entry.watched || entry.outbox == nullptr) continue;
    // Only a frame the page can take is read: a page that draws slowly, or
    // not at all, costs no capture and never gets a backlog.
    if (!entry.outbox->ReserveFrame()) continue;
    // Read here, where the window is; encoded on the encoding thread, which
    // sends the frame (or gives the reservation back) when it is done.
    FrameHeader header;
    header.drawnAt = NowMilliseconds();
    header.sequence = entry.frames + 1;
    std::vector<uint8_t> pixels = encoding_.SpareBuffer();
    const std::shared_ptr<net::Outbox> outbox = entry.outbox;
    // Never larger than the camera's picture: a larger window shows it
    // stretched, which carries nothing more.
    const HWND window = entry.instance->Window();
    RECT client = {};
    GetClientRect(window, &client);
    const PictureSize sent = FitWithin({client.right - client.left, client.bottom - client.top},
                                       entry.instance->FrameMost());
    if (!host::CaptureWindowPixels(window, sent.width, sent.height, &header.width, &header.height, &pixels)) {
      outbox->CancelFrame();
      continue;
    }
    auto send = [outbox, header](const std::string* jpeg) {
      if (jpeg != nullptr) outbox->SendFrame(FormatFrame(header, *jpeg));
      else outbox->CancelFrame();
    };
    if (!encoding_.Encode(std::move(pixels), header.width, header.height, std::move(send))) {
      outbox->CancelFrame();
      continue;
    }
    ++entry.frames;
  }
  ArmFrameTimer();
}

}  // namespace bridge
