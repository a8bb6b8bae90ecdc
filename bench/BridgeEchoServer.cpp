// bench_bridge_echo.exe: the bare WebSocket end that the bridge benchmark
// (bench/bridge/) measures npvistrel-bridge against. A Windows process like
// the bridge, on the same Boost.Beast WebSocket and loopback interface, but
// with nothing behind the socket: every text message goes back as it came,
// and the text "blob N" is answered by one text message of N Base64 digits
// (made once, then kept), as a large result would come. A text that begins
// "handover " goes back the way a call goes through the bridge, with
// nothing done on the way: posted to a window thread of the bridge's own
// kind (bridge::WindowThread) and from there posted back to the network
// thread. It shows what the bridge's two hand-overs cost by themselves.
//   bench_bridge_echo.exe --port N
// Prints "listening on 127.0.0.1:N" once it accepts connections.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "bridge/Protocol.h"
#include "bridge/WindowThread.h"
#include "bridge/net/SocketOptions.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

const char kBlobRequest[] = "blob ";
const char kHandOverRequest[] = "handover ";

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
  EchoSession(tcp::socket socket, bridge::WindowThread& thread)
      : ws_(std::move(socket)), thread_(thread) {}

  void Start() {
    bridge::SetUpPageSocket(ws_, bridge::kMaxMessageBytes);  // as the bridge's are
    ws_.async_accept([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->Read();
    });
  }

 private:
  void Read() {
    buffer_.clear();
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;
      self->Answer(beast::buffers_to_string(self->buffer_.data()));
      self->Read();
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
  bridge::WindowThread& thread_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> out_;  // echoes and kept blobs, in order
  bool writing_ = false;
};

void Accept(tcp::acceptor& acceptor, bridge::WindowThread& thread) {
  acceptor.async_accept([&acceptor, &thread](beast::error_code ec, tcp::socket socket) {
    if (!ec) {
      socket.set_option(tcp::no_delay(true), ec);
      std::make_shared<EchoSession>(std::move(socket), thread)->Start();
    }
    if (acceptor.is_open()) Accept(acceptor, thread);
  });
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long port = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--port") == 0) port = std::strtoul(argv[i + 1], nullptr, 10);
  if (port == 0 || port > 65535) {
    std::fprintf(stderr, "usage: bench_bridge_echo.exe --port N\n");
    return 2;
  }
  asio::io_context io{1};
  tcp::acceptor acceptor(io);
  beast::error_code ec;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    std::fprintf(stderr, "port %lu of 127.0.0.1 cannot be had: %s\n", port, ec.message().c_str());
    return 3;
  }
  // As in the bridge: this thread handles window messages and the posted
  // work, the network has a thread of its own. It serves until killed.
  bridge::WindowThread thread;
  if (!thread.Create()) {
    std::fprintf(stderr, "no window for the hand-over thread\n");
    return 3;
  }
  Accept(acceptor, thread);
  std::thread network([&io] { io.run(); });
  std::printf("listening on 127.0.0.1:%lu\n", port);
  std::fflush(stdout);
  const int code = thread.RunMessageLoop();
  io.stop();
  network.join();
  return code;
}
