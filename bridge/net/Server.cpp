#include "bridge/net/Server.h"

#include <atomic>
#include <deque>
#include <optional>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "bridge/BridgeLog.h"
#include "bridge/Instances.h"
#include "bridge/Protocol.h"
#include "bridge/RequestChecks.h"
#include "bridge/WindowThread.h"

namespace bridge {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

const char kSocketPath[] = "/v1/socket";
const char kCallPath[] = "/v1/call";
const char kStatusPath[] = "/v1/status";
const size_t kMaxHeaderBytes = 16 * 1024;

// What every session needs of the bridge.
struct Context {
  WindowThread& thread;
  Instances& instances;
  BridgeLog& log;
  uint16_t port;
  std::atomic<uint64_t> nextInstance{1};
};

std::string Header(const http::request_parser<http::string_body>& parser, http::field field) {
  const auto& headers = parser.get();
  const auto found = headers.find(field);
  return found == headers.end() ? std::string() : std::string(found->value());
}

// --- WebSocket ------------------------------------------------------------------

class SocketSession : public Outbox, public std::enable_shared_from_this<SocketSession> {
 public:
  SocketSession(Context& context, tcp::socket socket, std::string origin)
      : context_(context), ws_(std::move(socket)), origin_(std::move(origin)) {}

  void Start(http::request<http::string_body> request) {
    ws_.read_message_max(kMaxMessageBytes);
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->Read();
    });
  }

  // Outbox: from the window thread, handed over to the network thread.
  void SendText(std::string message) override {
    asio::post(ws_.get_executor(), [self = shared_from_this(), m = std::move(message)]() mutable {
      self->texts_.push_back(std::move(m));
      self->Write();
    });
  }
  void SendFrame(std::string message) override {
    asio::post(ws_.get_executor(), [self = shared_from_this(), m = std::move(message)]() mutable {
      self->frame_ = std::move(m);
      self->Write();
    });
  }

 private:
  void Read() {
    buffer_.clear();
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->OnRead(ec);
    });
  }

  void OnRead(beast::error_code ec) {
    if (ec == websocket::error::message_too_big) {
      ProtocolError error;
      error.code = "too-large";
      error.message = "a message may hold at most " + std::to_string(kMaxMessageBytes) + " bytes";
      texts_.push_back(FormatError(error));
      closeAfterWrites_ = websocket::close_code::too_big;
      Write();
    }
    if (ec) {
      Closed();
      return;
    }
    if (!ws_.got_text()) {
      Refuse(nullptr, "bad-message", "binary messages are not taken: send JSON text");
    } else {
      Take(beast::buffers_to_string(buffer_.data()));
    }
    Read();
  }

  void Refuse(const ProtocolError* parsed, const std::string& code, const std::string& message) {
    ProtocolError error;
    if (parsed != nullptr) error = *parsed;
    error.code = code;
    error.message = message;
    texts_.push_back(FormatError(error));
    Write();
  }

  void Take(const std::string& text) {
    Request request;
    ProtocolError error;
    if (!ParseRequest(text, &request, &error)) {
      texts_.push_back(FormatError(error));
      Write();
      return;
    }
    if (request.kind == RequestKind::Hello) {
      if (!instance_.empty()) return Refuse(&error, "hello-again", "this connection said hello already");
      bool speaks = false;
      for (int v : request.versions) speaks = speaks || v == kProtocolVersion;
      if (!speaks) return Refuse(&error, "version", "the bridge speaks protocol version 1 only");
      instance_ = "i" + std::to_string(context_.nextInstance++);
      const int width = request.width > 0 ? request.width : 640;
      const int height = request.height > 0 ? request.height : 480;
      Instances& instances = context_.instances;
      std::shared_ptr<Outbox> outbox = shared_from_this();
      if (!context_.thread.Post([&instances, id = instance_, origin = origin_, width, height, outbox] {
            instances.Open(id, origin, width, height, outbox);
          }))
        Refuse(&error, "no-instance", "the bridge is shutting down");
      return;
    }
    if (instance_.empty())
      return Refuse(&error, "no-hello", "the first message must be hello");
    Instances& instances = context_.instances;
    context_.thread.Post([&instances, id = instance_, r = std::move(request)] { instances.Run(id, r); });
  }

  void Write() {
    if (writing_ || closing_) return;
    std::string* next = nullptr;
    bool text = true;
    if (!texts_.empty()) {
      next = &texts_.front();
    } else if (frame_) {
      next = &*frame_;
      text = false;
    } else {
      if (closeAfterWrites_ != websocket::close_code::none) {
        closing_ = true;
        ws_.async_close(closeAfterWrites_, [self = shared_from_this()](beast::error_code) {});
      }
      return;
    }
    writing_ = true;
    ws_.text(text);
    ws_.async_write(asio::buffer(*next), [self = shared_from_this(), text](beast::error_code ec, size_t) {
      self->writing_ = false;
      if (text) self->texts_.pop_front();
      else self->frame_.reset();
      if (ec) return;
      self->Write();
    });
  }

  void Closed() {
    if (closed_) return;
    closed_ = true;
    if (instance_.empty()) return;
    // The page went away: its instance goes, as with a page closed in a browser.
    Instances& instances = context_.instances;
    context_.thread.Post([&instances, id = instance_] { instances.Close(id); });
  }

  Context& context_;
  websocket::stream<beast::tcp_stream> ws_;
  std::string origin_;
  beast::flat_buffer buffer_;
  std::string instance_;
  std::deque<std::string> texts_;
  std::optional<std::string> frame_;
  bool writing_ = false;
  bool closing_ = false;
  bool closed_ = false;
  websocket::close_code closeAfterWrites_ = websocket::close_code::none;
};

// --- HTTP -----------------------------------------------------------------------

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(Context& context, tcp::socket socket)
      : context_(context), stream_(std::move(socket)) {}

  void Start() { ReadHeader(); }

 private:
  void ReadHeader() {
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    parser_->body_limit(kMaxMessageBytes);
    stream_.expires_after(std::chrono::seconds(60));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, size_t) {
                              self->OnHeader(ec);
                            });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return Shut();
    const std::string host = Header(*parser_, http::field::host);
    const bool hasOrigin = parser_->get().find(http::field::origin) != parser_->get().end();
    const std::string origin = Header(*parser_, http::field::origin);
    verdict_ = CheckRequest(host, hasOrigin ? &origin : nullptr, context_.port);
    if (!verdict_.allowed) {
      const std::string key = hasOrigin ? origin : std::string("(no Origin)");
      context_.log.WriteOnce(key + "|" + host, "refused: " + verdict_.reason);
      ProtocolError error;
      error.code = "forbidden";
      error.message = verdict_.reason;
      return Respond(http::status::forbidden, FormatError(error), false, true);
    }
    stream_.expires_after(std::chrono::seconds(300));
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code e, size_t) {
      self->OnRequest(e);
    });
  }

  void OnRequest(beast::error_code ec) {
    if (ec == http::error::body_limit) {
      ProtocolError error;
      error.code = "too-large";
      error.message = "a call may hold at most " + std::to_string(kMaxMessageBytes) + " bytes";
      return Respond(http::status::payload_too_large, FormatError(error), true, true);
    }
    if (ec) return Shut();
    http::request<http::string_body>& request = parser_->get();
    const std::string target(request.target());
    if (websocket::is_upgrade(request)) {
      if (target != kSocketPath)
        return Respond(http::status::not_found, NotFound(target), false, true);
      stream_.expires_never();
      std::make_shared<SocketSession>(context_, stream_.release_socket(), verdict_.origin)
          ->Start(parser_->release());
      return;
    }
    if (request.method() == http::verb::options) return Preflight(request);
    if (target == kStatusPath && request.method() == http::verb::get) {
      return Respond(http::status::ok,
                     "{\"type\":\"status\",\"versions\":[" + std::to_string(kProtocolVersion) +
                         "],\"port\":" + std::to_string(context_.port) + "}",
                     true, false);
    }
    if (target == kCallPath && request.method() == http::verb::post) return SyncCall(request.body());
    Respond(http::status::not_found, NotFound(target), true, false);
  }

  static std::string NotFound(const std::string& target) {
    ProtocolError error;
    error.code = "not-found";
    error.message = "nothing at " + target.substr(0, 200) + ": the bridge serves " + kSocketPath +
                    ", " + kCallPath + " and " + kStatusPath;
    return FormatError(error);
  }

  void SyncCall(const std::string& body) {
    bridge::SyncCall call;
    ProtocolError error;
    if (!ParseSyncCall(body, &call, &error))
      return Respond(http::status::bad_request, FormatSyncAnswer({}, FormatError(error)), true, false);
    Instances& instances = context_.instances;
    auto self = shared_from_this();
    auto executor = stream_.get_executor();
    const bool posted = context_.thread.Post([&instances, self, executor, c = std::move(call),
                                              origin = verdict_.origin] {
      std::string answer = instances.RunSync(c, origin);
      asio::post(executor, [self, a = std::move(answer)]() mutable {
        self->Respond(http::status::ok, std::move(a), true, false);
      });
    });
    if (!posted) {
      error.code = "no-instance";
      error.message = "the bridge is shutting down";
      Respond(http::status::service_unavailable, FormatSyncAnswer({}, FormatError(error)), true, true);
    }
  }

  void Preflight(const http::request<http::string_body>& request) {
    auto response = std::make_shared<http::response<http::string_body>>(http::status::no_content,
                                                                       request.version());
    AllowOrigin(*response);
    response->set(http::field::access_control_allow_methods, "GET, POST, OPTIONS");
    const auto headers = request.find(http::field::access_control_request_headers);
    if (headers != request.end())
      response->set(http::field::access_control_allow_headers, headers->value());
    // Chromium asks before a page reaches the loopback interface.
    const auto privateNetwork = request.find("Access-Control-Request-Private-Network");
    if (privateNetwork != request.end())
      response->set("Access-Control-Allow-Private-Network", "true");
    response->set(http::field::access_control_max_age, "600");
    Send(response, false);
  }

  void AllowOrigin(http::response<http::string_body>& response) const {
    response.set(http::field::access_control_allow_origin, verdict_.origin);
    response.set(http::field::vary, "Origin");
  }

  void Respond(http::status status, std::string body, bool cors, bool close) {
    auto response = std::make_shared<http::response<http::string_body>>(status, 11);
    response->set(http::field::server, "npvistrel-bridge");
    response->set(http::field::content_type, "application/json; charset=utf-8");
    response->set(http::field::cache_control, "no-store");
    if (cors && verdict_.allowed) AllowOrigin(*response);
    response->body() = std::move(body);
    Send(response, close);
  }

  void Send(std::shared_ptr<http::response<http::string_body>> response, bool close) {
    response->keep_alive(!close && parser_->get().keep_alive());
    response->prepare_payload();
    const bool keep = response->keep_alive();
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response, keep](beast::error_code ec, size_t) {
                        if (ec || !keep) return self->Shut();
                        self->ReadHeader();
                      });
  }

  void Shut() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  Context& context_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  RequestVerdict verdict_;
};

// --- listening --------------------------------------------------------------------

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(asio::io_context& io, Context& context) : acceptor_(io), context_(context) {}

  bool Bind(const tcp::endpoint& endpoint, beast::error_code* ec) {
    acceptor_.open(endpoint.protocol(), *ec);
    if (*ec) return false;
    // No other program may take the port while the bridge has it.
    acceptor_.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true), *ec);
    *ec = {};
    if (endpoint.address().is_v6()) acceptor_.set_option(asio::ip::v6_only(true), *ec);
    *ec = {};
    acceptor_.bind(endpoint, *ec);
    if (!*ec) acceptor_.listen(asio::socket_base::max_listen_connections, *ec);
    return !*ec;
  }

  void Accept() {
    acceptor_.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
      if (!ec) {
        socket.set_option(tcp::no_delay(true), ec);
        std::make_shared<HttpSession>(self->context_, std::move(socket))->Start();
      }
      self->Accept();
    });
  }

  void Close() {
    beast::error_code ignored;
    acceptor_.close(ignored);
  }

 private:
  tcp::acceptor acceptor_;
  Context& context_;
};

}  // namespace

struct Server::State {
  State(WindowThread& thread, Instances& instances, BridgeLog& log, uint16_t port)
      : context{thread, instances, log, port, {}} {}
  asio::io_context io{1};
  Context context;
  std::vector<std::shared_ptr<Listener>> listeners;
};

Server::Server(WindowThread& thread, Instances& instances, BridgeLog& log, uint16_t port)
    : state_(std::make_unique<State>(thread, instances, log, port)) {}

Server::~Server() = default;

bool Server::Listen(std::string* error) {
  const uint16_t port = state_->context.port;
  auto v4 = std::make_shared<Listener>(state_->io, state_->context);
  beast::error_code ec;
  if (!v4->Bind(tcp::endpoint(asio::ip::address_v4::loopback(), port), &ec)) {
    *error = "port " + std::to_string(port) + " of 127.0.0.1 cannot be had (" + ec.message() +
             "): another program uses it";
    return false;
  }
  state_->listeners.push_back(v4);
  auto v6 = std::make_shared<Listener>(state_->io, state_->context);
  if (v6->Bind(tcp::endpoint(asio::ip::address_v6::loopback(), port), &ec)) {
    state_->listeners.push_back(v6);
  } else {
    state_->context.log.Write("[::1] is not served: " + ec.message());
  }
  for (auto& listener : state_->listeners) listener->Accept();
  return true;
}

void Server::Run() {
  auto guard = asio::make_work_guard(state_->io);
  state_->io.run();
}

void Server::Stop() {
  asio::post(state_->io, [state = state_.get()] {
    for (auto& listener : state->listeners) listener->Close();
    state->io.stop();
  });
}

}  // namespace bridge
