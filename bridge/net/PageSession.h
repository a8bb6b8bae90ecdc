// Internal to the network side: what a page's connection is, whichever
// carriage brings its messages (the WebSocket, or the extension's pipe), and
// the context every connection shares. Included by Server.cpp and the pipe's
// listener only.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "bridge/Protocol.h"
#include "bridge/net/Backend.h"
#include "bridge/net/Limits.h"
#include "bridge/net/NetworkTurn.h"
#include "bridge/net/RefusalMemory.h"
#include "bridge/net/SendQueue.h"

namespace bridge {
namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// After a socket was told why it is closed, it has this long to go.
inline constexpr std::chrono::seconds kCloseGrace{2};


// What the server ends when it goes: a session's socket, a timer.
class Closable {
 public:
  virtual ~Closable() = default;
  virtual void Shutdown() = 0;
};

// The live ones, kept weakly; expired entries are dropped as more come.
class ClosableSet {
 public:
  void Add(std::weak_ptr<Closable> item) {
    if (items_.size() >= 2 * live_ + 64) {
      items_.erase(std::remove_if(items_.begin(), items_.end(),
                                  [](const std::weak_ptr<Closable>& w) { return w.expired(); }),
                   items_.end());
      live_ = items_.size();
    }
    items_.push_back(std::move(item));
  }
  void ShutdownAll() {
    for (auto& weak : items_)
      if (auto item = weak.lock()) item->Shutdown();
    items_.clear();
  }

 private:
  std::vector<std::weak_ptr<Closable>> items_;
  size_t live_ = 0;
};

class ClosableTimer : public Closable {
 public:
  explicit ClosableTimer(asio::any_io_executor executor) : timer(std::move(executor)) {}
  void Shutdown() override { timer.cancel(); }
  asio::steady_timer timer;
};

// What every session needs of the bridge; on the network thread.
struct Context {
  // Sessions may outlive the server (the plug-in's side holds their
  // outboxes until its work is done): each keeps the io_context, whose
  // services its socket and timers need, until it goes.
  std::shared_ptr<asio::io_context> io;
  NetworkTurn* turn;  // null: what the plug-in's side gives is always posted
  Backend& backend;
  ConnectionLimits limits;
  uint16_t port;
  uint64_t nextInstance = 1;
  RefusalMemory refusals;
  ClosableSet open;  // what the server ends when it goes

  std::string NewInstanceId() { return "i" + std::to_string(nextInstance++); }
};

// Runs `work` on the network: in place when the calling thread has the
// turn, posted to the io_context otherwise.
inline void HandToNetwork(NetworkTurn* turn, asio::io_context& io, std::function<void()> work) {
  if (turn == nullptr || !turn->RunIfHeld(work)) asio::post(io, std::move(work));
}

inline std::string ErrorText(const std::string& code, const std::string& message) {
  ProtocolError error;
  error.code = code;
  error.message = message;
  return FormatError(error);
}

// One page's connection: its instance, its requests and what goes back, the
// same whichever carriage brings its messages.
template <class Carriage>
class PageSession : public Outbox, public Closable, public std::enable_shared_from_this<PageSession<Carriage>> {
 public:
  // `origin`: the one checked already, or empty where the carriage tells it.
  PageSession(Context& context, Carriage carriage, std::string origin)
      : io_(context.io),
        turn_(context.turn),
        context_(context),
        carriage_(std::move(carriage)),
        origin_(std::move(origin)),
        queue_(context.limits),
        timer_(carriage_.Executor()) {}

  void Start() {
    timer_.expires_after(context_.limits.helloTimeout);
    timer_.async_wait([self = Self()](beast::error_code ec) {
      if (!ec) self->HelloTimedOut();
    });
    carriage_.Open([self = Self()](beast::error_code ec) {
      if (ec) return self->Closed();
      if constexpr (Carriage::kTellsOrigin) {
        if (!self->TakeOrigin()) return;
      }
      self->Read();
    });
  }

  std::shared_ptr<PageSession> Self() { return this->shared_from_this(); }

  // Outbox: from the plug-in's thread, handed over to the network thread.
  void SendAnswer(std::string message) override { Hand(std::move(message), true); }
  void SendEvent(std::string message) override { Hand(std::move(message), false); }
  void Finish() override {
    HandToNetwork(turn_, *io_, [self = Self()] {
      if (self->closed_) return;
      self->closeAfterWrites_ = websocket::close_code::policy_error;
      self->Write();
    });
  }
  bool ReserveFrame() override { return !closed_.load() && queue_.ReserveFrame(); }
  void CancelFrame() override { queue_.CancelFrame(); }
  void SendFrame(std::string message) override {
    HandToNetwork(turn_, *io_, [self = Self(), m = std::move(message)]() mutable {
      if (self->closed_) return;
      self->queue_.PushFrame(std::move(m));
      self->Write();
    });
  }

 private:
  void Hand(std::string message, bool answer) {
    HandToNetwork(turn_, *io_, [self = Self(), m = std::move(message), answer]() mutable {
      if (self->closed_) return;
      self->Push(std::move(m), answer);
    });
  }

  void Push(std::string message, bool answer) {
    const bool taken = answer ? queue_.PushAnswer(std::move(message)) : queue_.PushEvent(std::move(message));
    if (!taken) return Overflowed();
    Write();
    Read();  // one that waited for this answer (see OnRead)
  }

  // An answer that the network side gives itself (a refusal of the message).
  void Answer(std::string message) {
    queue_.RequestTaken();
    Push(std::move(message), true);
  }

  void Read() {
    if (reading_ || closed_ || closeAfterWrites_ != websocket::close_code::none) return;
    // Backpressure: the next request is read once the page has read enough
    // of what it asked for (a completed write calls Read again).
    if (!queue_.AcceptsRequests()) return;
    reading_ = true;
    carriage_.Read([self = Self()](beast::error_code ec, bool tooBig, bool text) {
      self->reading_ = false;
      self->OnRead(ec, tooBig, text);
    });
  }

  void OnRead(beast::error_code ec, bool tooBig, bool text) {
    if (tooBig) {
      Answer(ErrorText("too-large", "a message may hold at most " + std::to_string(kMaxMessageBytes) +
                                        " bytes"));
      closeAfterWrites_ = websocket::close_code::too_big;
    }
    if (ec) return Closed();
    bool handedOver = false;
    if (!text) {
      Refuse(nullptr, "bad-message", "binary messages are not taken: send JSON text");
    } else {
      handedOver = Take(carriage_.Message());
    }
    // The next read waits until its answer is written, or its work seen to
    // take long (see NetworkTurn::AfterWork).
    if (handedOver && turn_ != nullptr) {
      turn_->AfterWork([self = Self()] { self->Read(); });
    } else {
      Read();
    }
  }

  void Refuse(const ProtocolError* parsed, const std::string& code, const std::string& message) {
    ProtocolError error;
    if (parsed != nullptr) error = *parsed;
    error.code = code;
    error.message = message;
    Answer(FormatError(error));
  }

  // Whether the request went to the plug-in's side (its answer comes later).
  bool Take(const std::string& text) {
    Request request;
    ProtocolError error;
    if (!ParseRequest(text, &request, &error)) {
      Answer(FormatError(error));
      return false;
    }
    // An acknowledgement has no answer: it gives the page credit for a frame.
    if (request.kind == RequestKind::Drawn) {
      queue_.FrameDrawn();
      return false;
    }
    if (request.kind == RequestKind::Hello) {
      Hello(request, &error);
      return false;
    }
    if (instance_.empty()) {
      Refuse(&error, "no-hello", "the first message must be hello");
      return false;
    }
    if (request.kind == RequestKind::Watch) queue_.SetCredit(request.video ? request.credit : 0);
    queue_.RequestTaken();
    if (context_.backend.Run(instance_, std::move(request), Self())) return true;
    Push(ErrorText("no-instance", "the bridge is shutting down"), true);
    return false;
  }

  void Hello(const Request& request, ProtocolError* error) {
    if (!instance_.empty()) return Refuse(error, "hello-again", "this connection said hello already");
    if (!SpeaksOurVersion(request, error)) return Answer(FormatError(*error));
    timer_.cancel();
    queue_.RequestTaken();
    bool posted = false;
    std::shared_ptr<Outbox> outbox = Self();
    if (!request.instance.empty()) {
      // The instance is this socket's only if the plug-in's side agrees:
      // requests and the close name it, and that side checks the owner.
      instance_ = request.instance;
      posted = context_.backend.Adopt(instance_, request.token, origin_, outbox);
    } else {
      instance_ = context_.NewInstanceId();
      posted = context_.backend.Open(instance_, origin_, request.width, request.height, outbox);
    }
    if (!posted) Push(ErrorText("no-instance", "the bridge is shutting down"), true);
  }

  void HelloTimedOut() {
    if (closed_ || !instance_.empty()) return;
    Answer(ErrorText("no-hello", "no hello within " +
                                     std::to_string(context_.limits.helloTimeout.count()) +
                                     " ms of the connection: it is closed"));
    closeAfterWrites_ = websocket::close_code::policy_error;
    Write();
    // A peer that does not read is not waited for.
    timer_.expires_after(kCloseGrace);
    timer_.async_wait([self = Self()](beast::error_code ec) {
      if (!ec) self->Abort();
    });
  }

  void Write() {
    if (queue_.Writing() || closing_) return;
    bool binary = false;
    const std::string* next = queue_.StartWrite(&binary);
    if (next == nullptr) {
      if (closeAfterWrites_ != websocket::close_code::none) {
        closing_ = true;
        carriage_.Close(closeAfterWrites_, [self = Self()](beast::error_code) { self->Closed(); });
      }
      return;
    }
    // The bytes are the queue's until WriteDone: nothing that comes in
    // meanwhile (a newer frame, more answers) touches them.
    carriage_.Write(*next, binary, [self = Self()](beast::error_code ec) {
      self->queue_.WriteDone();
      if (ec) return self->Closed();
      self->Read();
      self->Write();
    });
  }

  // More messages waited than a page that reads would ever let wait.
  void Overflowed() {
    context_.backend.Log("connection of " + origin_ + " (instance " + instance_ + ") closed: " +
                         std::to_string(queue_.QueuedMessages()) + " messages waited unread");
    Abort();
  }

  void Shutdown() override { Abort(); }

  void Abort() {
    carriage_.Abort();
    Closed();
  }

  // The origin the carriage told, through the same site lock as a
  // socket's; a refused one is told why and closed.
  bool TakeOrigin() {
    const RequestVerdict verdict = context_.backend.CheckRelayed(carriage_.Origin());
    if (verdict.allowed) {
      origin_ = verdict.origin;
      return true;
    }
    const std::string line = context_.refusals.Note(Shortened(carriage_.Origin(), 300) + "|relayed",
                                                    "refused: " + verdict.reason);
    if (!line.empty()) context_.backend.Log(line);
    Answer(ErrorText("forbidden", verdict.reason));
    closeAfterWrites_ = websocket::close_code::policy_error;
    Write();
    return false;
  }

  void Closed() {
    if (closed_) return;
    closed_ = true;
    timer_.cancel();
    queue_.Clear();
    if (instance_.empty()) return;
    // The page went away: its instance goes, as with a page closed in a browser.
    context_.backend.Close(instance_, Self());
  }

  std::shared_ptr<asio::io_context> io_;  // first: it goes last
  NetworkTurn* turn_;
  Context& context_;
  Carriage carriage_;
  std::string origin_;
  SendQueue queue_;
  asio::steady_timer timer_;  // the hello's deadline, then the close's
  std::string instance_;
  bool reading_ = false;
  bool closing_ = false;
  std::atomic<bool> closed_{false};
  websocket::close_code closeAfterWrites_ = websocket::close_code::none;
};

}  // namespace net
}  // namespace bridge
