// bench_bridge_echo.exe: the bare WebSocket end that the bridge benchmark
// (bench/bridge/) measures npvistrel-bridge against. A Windows process like
// the bridge, on the same Boost.Beast WebSocket and loopback interface, but
// with nothing behind the socket: every text message goes back as it came,
// and the text "blob N" is answered by one text message of N Base64 digits
// (made once, then kept), as a large result would come. A text that begins
// "handover " goes back the way a call went through the bridge while its
// network had a thread of its own, with nothing done on the way: posted to
// a window thread (bridge::WindowThread's message loop) and from there
// posted back to the network thread. It shows what such two hand-overs
// cost by themselves.
// An HTTP POST that is no WebSocket upgrade is answered the same way, its
// body as the text, with the header a page's cross-origin request needs:
// what a synchronous request of the compatibility mode is measured against.
// A text that begins "processhop " goes to a second process of this
// program and back, over an overlapped named pipe served by the network
// thread's own io_context (no thread between): what a call would pay on
// top of the rest if the plug-in lived in a process apart from the socket.
// With --one-thread-port M it also serves port M on a window thread that
// serves its sockets itself, as the bridge's does (bridge::WindowThread's
// RunWithNetwork and bridge::NetworkKeeper): a text that begins "inline "
// is posted as work from the socket's handler, and the work's echo is
// written in place, as a call to the plug-in and its answer would be; the
// socket's next read waits for the work, as the bridge's does.
//   bench_bridge_echo.exe --port N [--one-thread-port M]
// Prints "listening on 127.0.0.1:N" once it accepts connections.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <atomic>

#include <windows.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "bridge/Protocol.h"
#include "bridge/NetworkKeeper.h"
#include "bridge/WindowThread.h"
#include "bridge/net/SocketOptions.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using tcp = asio::ip::tcp;

const char kBlobRequest[] = "blob ";
const char kHandOverRequest[] = "handover ";
const char kProcessHopRequest[] = "processhop ";
const char kInlineRequest[] = "inline ";

// The echo process at the far end of the pipe: length-prefixed messages
// read and written back as they came, until the pipe breaks.
int RunPipeEcho(const wchar_t* pipeName) {
  const HANDLE pipe = CreateFileW(pipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return 3;
  std::string message;
  for (;;) {
    uint32_t length = 0;
    DWORD done = 0;
    if (!ReadFile(pipe, &length, sizeof length, &done, nullptr) || done != sizeof length) return 0;
    message.resize(length);
    for (DWORD got = 0; got < length; got += done)
      if (!ReadFile(pipe, &message[got], length - got, &done, nullptr) || done == 0) return 0;
    if (!WriteFile(pipe, &length, sizeof length, &done, nullptr) ||
        !WriteFile(pipe, message.data(), length, &done, nullptr))
      return 0;
  }
}

// The pipe to the echo process, on the network thread: one message at a
// time there and back, the others waiting in order.
class ProcessHop {
 public:
  explicit ProcessHop(asio::io_context& io) : pipe_(io) {}

  bool Start(std::string* error) {
    const std::wstring name = L"\\\\.\\pipe\\npvistrel-bench-hop-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
                                               PIPE_REJECT_REMOTE_CLIENTS, 1, 1 << 16, 1 << 16, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) return Fail("no pipe", error);
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(program) + L"\" --pipe-echo " + name;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
      return Fail("the echo process did not start", error);
    CloseHandle(process.hThread);
    child_ = process.hProcess;
    OVERLAPPED connecting{};
    connecting.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ConnectNamedPipe(server, &connecting) && GetLastError() == ERROR_IO_PENDING) {
      DWORD ignored = 0;
      GetOverlappedResult(server, &connecting, &ignored, TRUE);
    }
    CloseHandle(connecting.hEvent);
    boost::system::error_code ec;
    pipe_.assign(server, ec);
    return !ec || Fail("the pipe cannot be served: " + ec.message(), error);
  }

  ~ProcessHop() {
    if (child_ != nullptr) {
      TerminateProcess(child_, 0);
      CloseHandle(child_);
    }
  }

  // done(echo) on the network thread once the text came back.
  void Send(std::string text, std::function<void(std::string)> done) {
    waiting_.push_back({std::move(text), std::move(done)});
    if (waiting_.size() == 1) Next();
  }

 private:
  static bool Fail(const std::string& why, std::string* error) {
    *error = why;
    return false;
  }

  void Next() {
    if (waiting_.empty()) return;
    Trip& trip = waiting_.front();
    length_ = static_cast<uint32_t>(trip.text.size());
    const std::array<asio::const_buffer, 2> out{asio::buffer(&length_, sizeof length_), asio::buffer(trip.text)};
    asio::async_write(pipe_, out, [this](boost::system::error_code ec, size_t) {
      if (ec) return;
      asio::async_read(pipe_, asio::buffer(&length_, sizeof length_), [this](boost::system::error_code ec, size_t) {
        if (ec) return;
        reply_.resize(length_);
        asio::async_read(pipe_, asio::buffer(reply_), [this](boost::system::error_code ec, size_t) {
          if (ec) return;
          Trip trip = std::move(waiting_.front());
          waiting_.pop_front();
          trip.done(std::move(reply_));
          Next();
        });
      });
    });
  }

  struct Trip {
    std::string text;
    std::function<void(std::string)> done;
  };
  asio::windows::stream_handle pipe_;
  HANDLE child_ = nullptr;
  std::deque<Trip> waiting_;
  uint32_t length_ = 0;
  std::string reply_;
};

// The blobs asked for so far, by size: the first request of a size makes
// it, later ones are sent at once.
std::shared_ptr<const std::string> Blob(size_t size) {
  static std::map<size_t, std::shared_ptr<const std::string>> blobs;
  std::shared_ptr<const std::string>& kept = blobs[size];
  if (kept == nullptr) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto blob = std::make_shared<std::string>(size, '\0');
    unsigned int seed = 12345;
    for (size_t i = 0; i < size; ++i) {
      seed = seed * 1664525u + 1013904223u;
      (*blob)[i] = kDigits[(seed >> 16) & 0x3F];
    }
    kept = blob;
  }
  return kept;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

class EchoSession : public std::enable_shared_from_this<EchoSession> {
 public:
  EchoSession(tcp::socket socket, bridge::WindowThread& thread, ProcessHop& hop, bridge::NetworkKeeper* keeper)
      : ws_(std::move(socket)), thread_(thread), hop_(hop), keeper_(keeper) {}

  void Start() {
    bridge::SetUpPageSocket(ws_, bridge::kMaxMessageBytes);  // as the bridge's are
    ReadHttp();
  }

 private:
  // A request: the upgrade to the WebSocket, or a POST answered over HTTP.
  void ReadHttp() {
    parser_.emplace();
    parser_->body_limit(bridge::kMaxMessageBytes);
    http::async_read(ws_.next_layer(), httpBuffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;
      self->request_ = self->parser_->release();
      if (websocket::is_upgrade(self->request_)) {
        self->ws_.async_accept(self->request_, [self](beast::error_code ec) {
          if (!ec) self->Read();
        });
        return;
      }
      self->AnswerHttp();
    });
  }

  void AnswerHttp() {
    const std::string& text = request_.body();
    if (StartsWith(text, kBlobRequest)) {
      httpAnswer_ = Blob(std::strtoul(text.c_str() + std::strlen(kBlobRequest), nullptr, 10));
    } else {
      httpAnswer_ = std::make_shared<const std::string>(text);
    }
    response_ = {};
    response_.result(http::status::ok);
    response_.version(request_.version());
    response_.set(http::field::content_type, "text/plain");
    response_.set(http::field::access_control_allow_origin, "*");
    response_.keep_alive(request_.keep_alive());
    response_.body() = http::span_body<const char>::value_type(httpAnswer_->data(), httpAnswer_->size());
    response_.prepare_payload();
    http::async_write(ws_.next_layer(), response_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (!ec && self->response_.keep_alive()) self->ReadHttp();
    });
  }

  void Read() {
    buffer_.clear();
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;
      std::string text = beast::buffers_to_string(self->buffer_.data());
      const bool asCall = self->keeper_ != nullptr && StartsWith(text, kInlineRequest);
      self->Answer(std::move(text));
      if (asCall) {
        self->keeper_->AfterWork([self] { self->Read(); });
      } else {
        self->Read();
      }
    });
  }

  void Answer(std::string text) {
    if (StartsWith(text, kBlobRequest)) {
      out_.push_back(Blob(std::strtoul(text.c_str() + std::strlen(kBlobRequest), nullptr, 10)));
    } else if (StartsWith(text, kHandOverRequest)) {
      auto echo = std::make_shared<const std::string>(std::move(text));
      thread_.Post([self = shared_from_this(), echo] {
        asio::post(self->ws_.get_executor(), [self, echo] {
          self->out_.push_back(echo);
          self->Write();
        });
      });
      return;
    } else if (StartsWith(text, kInlineRequest)) {
      // As a call goes in the bridge: work posted from here, run after this
      // handler on the same thread, its answer written in place.
      auto echo = std::make_shared<const std::string>(std::move(text));
      thread_.Post("page", [self = shared_from_this(), echo] {
        auto write = [self, echo] {
          self->out_.push_back(echo);
          self->Write();
        };
        if (self->keeper_ == nullptr || !self->keeper_->RunIfHeld(write)) asio::post(self->ws_.get_executor(), write);
      });
      return;
    } else if (StartsWith(text, kProcessHopRequest)) {
      hop_.Send(std::move(text), [self = shared_from_this()](std::string echo) {
        self->out_.push_back(std::make_shared<const std::string>(std::move(echo)));
        self->Write();
      });
      return;
    } else {
      out_.push_back(std::make_shared<const std::string>(std::move(text)));
    }
    Write();
  }

  // One write at a time, in the order asked.
  void Write() {
    if (writing_ || out_.empty()) return;
    writing_ = true;
    ws_.text(true);
    ws_.async_write(asio::buffer(*out_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
      self->writing_ = false;
      self->out_.pop_front();
      if (!ec) self->Write();
    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer httpBuffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::request<http::string_body> request_;
  http::response<http::span_body<const char>> response_;
  std::shared_ptr<const std::string> httpAnswer_;  // what response_ points into
  bridge::WindowThread& thread_;
  ProcessHop& hop_;
  bridge::NetworkKeeper* keeper_;  // of the window thread that serves this socket, if one does
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> out_;  // echoes and kept blobs, in order
  bool writing_ = false;
};

void Accept(tcp::acceptor& acceptor, bridge::WindowThread& thread, ProcessHop& hop,
            bridge::NetworkKeeper* keeper = nullptr) {
  acceptor.async_accept([&acceptor, &thread, &hop, keeper](beast::error_code ec, tcp::socket socket) {
    if (!ec) {
      socket.set_option(tcp::no_delay(true), ec);
      std::make_shared<EchoSession>(std::move(socket), thread, hop, keeper)->Start();
    }
    if (acceptor.is_open()) Accept(acceptor, thread, hop, keeper);
  });
}

bool Listen(tcp::acceptor& acceptor, unsigned long port) {
  beast::error_code ec;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) std::fprintf(stderr, "port %lu of 127.0.0.1 cannot be had: %s\n", port, ec.message().c_str());
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--pipe-echo") == 0) {
    const std::string name = argv[2];
    return RunPipeEcho(std::wstring(name.begin(), name.end()).c_str());
  }
  unsigned long port = 0;
  unsigned long oneThreadPort = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--port") == 0) port = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--one-thread-port") == 0) oneThreadPort = std::strtoul(argv[i + 1], nullptr, 10);
  }
  if (port == 0 || port > 65535) {
    std::fprintf(stderr, "usage: bench_bridge_echo.exe --port N [--one-thread-port M]\n");
    return 2;
  }
  asio::io_context io{1};
  tcp::acceptor acceptor(io);
  if (!Listen(acceptor, port)) return 3;
  asio::io_context windowIo{1};
  tcp::acceptor windowAcceptor(windowIo);
  if (oneThreadPort != 0 && !Listen(windowAcceptor, oneThreadPort)) return 3;
  // As in the bridge before it served its sockets on its window thread: a
  // window thread for the posted work, the network on a thread of its own.
  bridge::WindowThread handOverThread;
  std::atomic<int> made{0};
  std::thread handOver([&handOverThread, &made] {
    made = handOverThread.Create() ? 1 : -1;
    if (made == 1) handOverThread.RunMessageLoop();
  });
  handOver.detach();
  while (made == 0) Sleep(1);
  // As in the bridge now: this thread serves the one-thread port itself.
  bridge::WindowThread thread;
  bridge::NetworkKeeper keeper;
  if (made != 1 || !thread.Create()) {
    std::fprintf(stderr, "no window for a window thread\n");
    return 3;
  }
  ProcessHop hop(io);
  std::string error;
  if (!hop.Start(&error)) {
    std::fprintf(stderr, "no second process for the process hop: %s\n", error.c_str());
    return 3;
  }
  Accept(acceptor, handOverThread, hop);
  if (oneThreadPort != 0) Accept(windowAcceptor, thread, hop, &keeper);
  std::thread network([&io] { io.run(); });
  std::printf("listening on 127.0.0.1:%lu\n", port);
  std::fflush(stdout);
  // It serves until killed.
  const int code = thread.RunWithNetwork(keeper, windowIo);
  io.stop();
  network.join();
  return code;
}
