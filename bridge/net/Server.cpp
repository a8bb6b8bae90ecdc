#include "bridge/net/Server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "bridge/Protocol.h"
#include "bridge/net/AnswerBody.h"
#include "bridge/net/Backend.h"
#include "bridge/net/NetworkTurn.h"
#include "bridge/net/PageSession.h"
#include "bridge/net/WebSocketCarriage.h"
#ifdef _WIN32
#include "bridge/net/PipeListener.h"
#endif

namespace bridge {
namespace net {
namespace {

const char kSocketPath[] = "/v1/socket";
const char kCallPath[] = "/v1/call";
const char kStatusPath[] = "/v1/status";
const size_t kMaxHeaderBytes = 16 * 1024;
// A body is read in pieces of this size: the parser's buffer would
// otherwise stay as small as the header was, and a megabyte take
// thousands of reads.
const size_t kBodyReadBytes = 64 * 1024;

std::string Header(const http::request_parser<http::string_body>& parser, http::field field) {
  const auto& headers = parser.get();
  const auto found = headers.find(field);
  return found == headers.end() ? std::string() : std::string(found->value());
}

const char kJsonType[] = "application/json; charset=utf-8";

// Every answer of the HTTP side: a large text result goes out from where
// the plug-in left it.
using Response = http::response<AnswerBody>;

// Whether an Accept field lists `type` (any parameters after it aside).
bool Accepts(std::string_view accept, std::string_view type) {
  while (!accept.empty()) {
    const size_t comma = accept.find(',');
    std::string_view entry = accept.substr(0, comma);
    entry = entry.substr(0, entry.find(';'));
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
    if (beast::iequals(entry, type)) return true;
    if (comma == std::string_view::npos) break;
    accept.remove_prefix(comma + 1);
  }
  return false;
}

// --- HTTP -----------------------------------------------------------------------

class HttpSession : public Closable, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(Context& context, tcp::socket socket)
      : io_(context.io), turn_(context.turn), context_(context), stream_(std::move(socket)) {}

  void Start() { ReadHeader(); }

 private:
  void ReadHeader() {
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    parser_->body_limit(kMaxMessageBytes);
    verdict_ = RequestVerdict();
    stream_.expires_after(std::chrono::seconds(60));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, size_t) {
                              self->OnHeader(ec);
                            });
  }

  // A request that cannot be read is told why, with its status, and the
  // connection closes: what follows it on the connection cannot be found.
  bool Unreadable(beast::error_code ec) {
    http::status status;
    std::string answer;
    if (ec == http::error::header_limit) {
      status = http::status::request_header_fields_too_large;
      answer = ErrorText("header-too-large", "a request's header may hold at most " +
                                                 std::to_string(kMaxHeaderBytes) + " bytes");
    } else if (ec == http::error::body_limit) {
      status = http::status::payload_too_large;
      answer = ErrorText("too-large", "a call may hold at most " + std::to_string(kMaxMessageBytes) +
                                          " bytes");
    } else if (ec.category() == http::make_error_code(http::error::bad_method).category() &&
               ec != http::error::end_of_stream && ec != http::error::partial_message) {
      status = http::status::bad_request;
      answer = ErrorText("bad-request", "the request is not well-formed HTTP: " + ec.message());
    } else {
      return false;  // the peer went, or timed out: nobody to tell
    }
    Respond(status, std::move(answer), false, true);
    return true;
  }

  void OnHeader(beast::error_code ec) {
    if (ec) {
      if (!Unreadable(ec)) Shut();
      return;
    }
    const auto& headers = parser_->get();
    if (std::distance(headers.equal_range(http::field::content_length).first,
                      headers.equal_range(http::field::content_length).second) > 1)
      return Respond(http::status::bad_request,
                     ErrorText("bad-request", "the request has more than one Content-Length"), false, true);
    const std::string host = Header(*parser_, http::field::host);
    const bool hasOrigin = headers.find(http::field::origin) != headers.end();
    const std::string origin = Header(*parser_, http::field::origin);
    const bool localStatus =
        !hasOrigin && headers.method() == http::verb::get && headers.target() == kStatusPath;
    verdict_ = localStatus ? context_.backend.CheckLocal(host)
                           : context_.backend.Check(host, hasOrigin ? &origin : nullptr);
    if (!verdict_.allowed) {
      const std::string key = (hasOrigin ? origin : std::string("(no Origin)")) + "|" + host;
      const std::string line = context_.refusals.Note(Shortened(key, 300), "refused: " + verdict_.reason);
      if (!line.empty()) context_.backend.Log(line);
      return Respond(http::status::forbidden, ErrorText("forbidden", verdict_.reason), false, true);
    }
    stream_.expires_after(std::chrono::seconds(300));
    buffer_.reserve(kBodyReadBytes);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code e, size_t) {
      self->OnRequest(e);
    });
  }

  void OnRequest(beast::error_code ec) {
    if (ec) {
      if (!Unreadable(ec)) Shut();
      return;
    }
    http::request<http::string_body>& request = parser_->get();
    const std::string target(request.target());
    if (websocket::is_upgrade(request)) {
      if (target != kSocketPath)
        return Respond(http::status::not_found, NotFound(target), false, true);
      stream_.expires_never();
      auto socket = std::make_shared<PageSession<WebSocketCarriage>>(
          context_, WebSocketCarriage(stream_.release_socket(), parser_->release()), verdict_.origin);
      context_.open.Add(socket);
      socket->Start();
      return;
    }
    if (request.method() == http::verb::options) return Preflight(request);
    if (target == kStatusPath && request.method() == http::verb::get) {
      // A page hears that the bridge runs; a local program (the check-up)
      // also what it runs and how it has fared.
      const bool local = request.find(http::field::origin) == request.end();
      return Respond(http::status::ok,
                     "{\"type\":\"status\",\"versions\":[" + std::to_string(kProtocolVersion) +
                         "],\"port\":" + std::to_string(context_.port) +
                         (local ? context_.backend.Status() : std::string()) + "}",
                     !local, false);
    }
    if (target == kCallPath && request.method() == http::verb::post) {
      const auto accept = request.find(http::field::accept);
      return SyncCall(request.body(), accept != request.end() && Accepts(accept->value(), kSplitAnswerType));
    }
    Respond(http::status::not_found, NotFound(target), true, false);
  }

  static std::string NotFound(const std::string& target) {
    return ErrorText("not-found", "nothing at " + Shortened(target, 200) + ": the bridge serves " +
                                      kSocketPath + ", " + kCallPath + " and " + kStatusPath);
  }

  // Every answer to a request that accepts the split form has its type,
  // errors too: the page script then reads them all one way.
  void SyncCall(const std::string& body, bool split) {
    bridge::SyncCall call;
    ProtocolError error;
    static const std::string splitType = std::string(kSplitAnswerType) + "; charset=utf-8";
    const char* type = split ? splitType.c_str() : kJsonType;
    if (!ParseSyncCall(body, &call, &error))
      return Respond(http::status::bad_request, FormatSyncAnswer({}, FormatError(error)), true, false, type);
    call.splitText = split;
    Answered answered = [self = shared_from_this(), type](SyncAnswer answer) {
      HandToNetwork(self->turn_, *self->io_, [self, type, a = std::move(answer)]() mutable {
        self->Respond(http::status::ok, std::move(a), true, false, type);
      });
    };
    bool posted = false;
    if (call.request.kind == RequestKind::Hello) {
      if (!SpeaksOurVersion(call.request, &error))
        return Respond(http::status::ok, FormatSyncAnswer({}, FormatError(error)), true, false, type);
      const std::string id = context_.NewInstanceId();
      posted = context_.backend.OpenSync(id, verdict_.origin, call.request.width, call.request.height,
                                         std::move(answered));
      if (posted) AwaitAdoption(id);
    } else {
      posted = context_.backend.RunSync(std::move(call), verdict_.origin, std::move(answered));
    }
    if (!posted) {
      error.code = "no-instance";
      error.message = "the bridge is shutting down";
      Respond(http::status::service_unavailable, FormatSyncAnswer({}, FormatError(error)), true, true, type);
    }
  }

  // An instance made by a synchronous hello that no socket takes over in
  // time goes: the page that asked for it is gone or never opened its socket.
  void AwaitAdoption(const std::string& id) {
    auto deadline = std::make_shared<ClosableTimer>(stream_.get_executor());
    context_.open.Add(deadline);
    deadline->timer.expires_after(context_.limits.adoptionTimeout);
    Backend& backend = context_.backend;
    deadline->timer.async_wait([deadline, &backend, id](beast::error_code ec) {
      if (!ec) backend.Close(id, nullptr);
    });
  }

  void Preflight(const http::request<http::string_body>& request) {
    auto response = std::make_shared<Response>(http::status::no_content, request.version());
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

  void AllowOrigin(Response& response) const {
    response.set(http::field::access_control_allow_origin, verdict_.origin);
    response.set(http::field::vary, "Origin");
  }

  void Respond(http::status status, SyncAnswer body, bool cors, bool close, const char* type = kJsonType) {
    auto response = std::make_shared<Response>(status, 11);
    response->set(http::field::server, "npvistrel-bridge");
    response->set(http::field::content_type, type);
    response->set(http::field::cache_control, "no-store");
    if (cors && verdict_.allowed) AllowOrigin(*response);
    response->body() = std::move(body);
    Send(response, close);
  }

  void Send(std::shared_ptr<Response> response, bool close) {
    response->keep_alive(!close && parser_->get().keep_alive());
    response->prepare_payload();
    const bool keep = response->keep_alive();
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response, keep](beast::error_code ec, size_t) {
                        if (ec) return self->Shut();
                        if (!keep) return self->Drain();
                        self->ReadHeader();
                      });
  }

  // The peer may still be sending what was not read (a header too large):
  // closing with its bytes unread would reset the connection and lose the
  // answer on the way. They are read and dropped for a short while first.
  void Drain() {
    Shut();
    stream_.expires_after(std::chrono::seconds(2));
    DrainMore();
  }
  void DrainMore() {
    stream_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (!ec) self->DrainMore();
    });
  }

  void Shut() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }
  void Shutdown() override {
    beast::error_code ignored;
    stream_.socket().close(ignored);
  }

  std::shared_ptr<asio::io_context> io_;  // first: it goes last
  NetworkTurn* turn_;
  Context& context_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  RequestVerdict verdict_;
  std::array<char, 4096> drain_;
};

// --- listening --------------------------------------------------------------------

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(asio::io_context& io, Context& context) : acceptor_(io), context_(context) {}

  bool Bind(const tcp::endpoint& endpoint, beast::error_code* ec) {
    acceptor_.open(endpoint.protocol(), *ec);
    if (*ec) return false;
#ifdef _WIN32
    // No other program may take the port while the bridge has it.
    acceptor_.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true), *ec);
    *ec = {};
#endif
    if (endpoint.address().is_v6()) acceptor_.set_option(asio::ip::v6_only(true), *ec);
    *ec = {};
    acceptor_.bind(endpoint, *ec);
    if (!*ec) acceptor_.listen(asio::socket_base::max_listen_connections, *ec);
    return !*ec;
  }

  uint16_t Port() const {
    beast::error_code ec;
    return acceptor_.local_endpoint(ec).port();
  }

  void Accept() {
    acceptor_.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
      if (!ec) {
        socket.set_option(tcp::no_delay(true), ec);
        auto session = std::make_shared<HttpSession>(self->context_, std::move(socket));
        self->context_.open.Add(session);
        session->Start();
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
  State(Backend& backend, uint16_t port, const ConnectionLimits& limits, NetworkTurn* turn)
      : io(std::make_shared<asio::io_context>(1)),
        context{io, turn, backend, limits, port, 1, RefusalMemory(), ClosableSet()} {}
  std::shared_ptr<asio::io_context> io;
  Context context;
  std::vector<std::shared_ptr<Listener>> listeners;
#ifdef _WIN32
  std::shared_ptr<PipeListener> pipe;
#endif
};

Server::Server(Backend& backend, uint16_t port, const ConnectionLimits& limits, NetworkTurn* turn)
    : state_(std::make_unique<State>(backend, port, limits, turn)) {}

Server::~Server() {
  // Whatever still waits on the io_context (a session's read, a timer)
  // holds its session, and the session holds the io_context: ended here,
  // their handlers run with errors and let go, so that nothing stays tied
  // up in that circle. Sessions that the plug-in's side still holds go
  // when it lets go of them.
#ifdef _WIN32
  if (state_->pipe) state_->pipe->Close();
#endif
  state_->context.open.ShutdownAll();
  state_->io->restart();
  while (state_->io->poll() > 0) {
  }
}

bool Server::Listen(std::string* error) {
  auto v4 = std::make_shared<Listener>(*state_->io, state_->context);
  beast::error_code ec;
  if (!v4->Bind(tcp::endpoint(asio::ip::address_v4::loopback(), state_->context.port), &ec)) {
    *error = "port " + std::to_string(state_->context.port) + " of 127.0.0.1 cannot be had (" +
             ec.message() + "): another program uses it";
    return false;
  }
  state_->context.port = v4->Port();
  state_->listeners.push_back(v4);
  auto v6 = std::make_shared<Listener>(*state_->io, state_->context);
  if (v6->Bind(tcp::endpoint(asio::ip::address_v6::loopback(), state_->context.port), &ec)) {
    state_->listeners.push_back(v6);
  } else {
    state_->context.backend.Log("[::1] is not served: " + ec.message());
  }
  for (auto& listener : state_->listeners) listener->Accept();
  return true;
}

void Server::ServePipe(const std::wstring& name) {
#ifdef _WIN32
  auto pipe = std::make_shared<PipeListener>(*state_->io, state_->context, name);
  state_->pipe = pipe;
  asio::post(*state_->io, [pipe] { pipe->Start(); });
#else
  state_->context.backend.Log("named pipes are not served on this system");
  (void)name;
#endif
}

uint16_t Server::Port() const { return state_->context.port; }

void Server::TakeConnection(uintptr_t socket, bool v6) {
  asio::post(*state_->io, [state = state_.get(), socket, v6] {
    tcp::socket taken(*state->io);
    beast::error_code ec;
    taken.assign(v6 ? tcp::v6() : tcp::v4(), static_cast<tcp::socket::native_handle_type>(socket), ec);
    if (ec) {
      state->context.backend.Log("a connection could not be taken: " + ec.message());
      return;
    }
    taken.set_option(tcp::no_delay(true), ec);
    auto session = std::make_shared<HttpSession>(state->context, std::move(taken));
    state->context.open.Add(session);
    session->Start();
  });
}

void Server::Run() {
  auto guard = asio::make_work_guard(*state_->io);
  state_->io->run();
}

asio::io_context& Server::Io() { return *state_->io; }

void Server::Stop() {
  asio::post(*state_->io, [state = state_.get()] {
    for (auto& listener : state->listeners) listener->Close();
#ifdef _WIN32
    if (state->pipe) state->pipe->Close();
#endif
    state->io->stop();
  });
}

}  // namespace net
}  // namespace bridge
