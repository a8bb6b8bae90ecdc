// A page's messages on its WebSocket, for PageSession: the carriage of
// the loopback port.
#pragma once

#include <string>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "bridge/Protocol.h"
#include "bridge/net/SocketOptions.h"

namespace bridge {
namespace net {

// A page's WebSocket, once its upgrade request passed the checks.
class WebSocketCarriage {
 public:
  WebSocketCarriage(boost::asio::ip::tcp::socket socket, boost::beast::http::request<boost::beast::http::string_body> upgrade)
      : ws_(std::move(socket)), upgrade_(std::move(upgrade)) {}

  boost::asio::any_io_executor Executor() { return ws_.get_executor(); }
  // The origin was checked with the upgrade request: nothing is read first.
  static constexpr bool kTellsOrigin = false;

  template <class Done>
  void Open(Done done) {
    SetUpPageSocket(ws_, kMaxMessageBytes);
    ws_.async_accept(upgrade_, std::move(done));
  }
  // done(ec, tooBig, text); the message is in Message() until the next read.
  template <class Done>
  void Read(Done done) {
    buffer_.clear();
    ws_.async_read(buffer_, [this, done = std::move(done)](boost::beast::error_code ec, size_t) mutable {
      done(ec, ec == boost::beast::websocket::error::message_too_big, ws_.got_text());
    });
  }
  std::string Message() { return boost::beast::buffers_to_string(buffer_.data()); }
  template <class Done>
  void Write(const std::string& bytes, bool binary, Done done) {
    ws_.binary(binary);
    ws_.async_write(boost::asio::buffer(bytes), [done = std::move(done)](boost::beast::error_code ec, size_t) mutable { done(ec); });
  }
  template <class Done>
  void Close(boost::beast::websocket::close_code code, Done done) {
    ws_.async_close(code, std::move(done));
  }
  void Abort() {
    boost::beast::error_code ignored;
    boost::beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::http::request<boost::beast::http::string_body> upgrade_;
  boost::beast::flat_buffer buffer_;
};

}  // namespace net
}  // namespace bridge
