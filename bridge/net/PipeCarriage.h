// A page's messages on the bridge's named pipe, for PageSession: the
// carriage of the browser extension's relay (frames of bridge/pipe/). The
// first frame tells the page's origin, as the browser told the extension.
#pragma once

#include <array>
#include <string>

#include <boost/asio.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <nlohmann/json.hpp>

#include "bridge/Protocol.h"
#include "bridge/pipe/PipeFrames.h"

namespace bridge {
namespace net {

class PipeCarriage {
 public:
  using ErrorCode = boost::beast::error_code;
  using CloseCode = boost::beast::websocket::close_code;

  explicit PipeCarriage(boost::asio::windows::stream_handle pipe) : pipe_(std::move(pipe)) {}

  boost::asio::any_io_executor Executor() { return pipe_.get_executor(); }
  static constexpr bool kTellsOrigin = true;
  const std::string& Origin() const { return origin_; }

  // The open frame, with the origin.
  template <class Done>
  void Open(Done done) {
    Next([this, done = std::move(done)](ErrorCode ec) mutable {
      if (ec) return done(ec);
      const auto open = nlohmann::json::parse(reader_.Payload(), nullptr, false);
      if (reader_.Kind() != pipe::FrameKind::Open || !open.is_object() || !open.contains("origin") ||
          !open["origin"].is_string())
        return Refuse(CloseCode::protocol_error, "the first frame must be the open frame with the origin",
                      std::move(done));
      origin_ = open["origin"].get<std::string>();
      done(ec);
    });
  }

  // done(ec, tooBig, text); the message is in Message() until the next read.
  template <class Done>
  void Read(Done done) {
    Next([this, done = std::move(done)](ErrorCode ec) mutable {
      if (ec) return done(ec, false, true);
      if (reader_.Payload().size() > kMaxMessageBytes) {
        return Refuse(CloseCode::too_big, "a message may hold at most " + std::to_string(kMaxMessageBytes) + " bytes",
                      [done = std::move(done)](ErrorCode e) mutable { done(e, true, true); });
      }
      switch (reader_.Kind()) {
        case pipe::FrameKind::Text:
          message_ = std::move(reader_.Payload());
          return done(ec, false, true);
        case pipe::FrameKind::Binary:
          return done(ec, false, false);
        default:
          return Refuse(CloseCode::protocol_error, "a relay sends text frames after its open frame",
                        [done = std::move(done)](ErrorCode e) mutable { done(e, false, true); });
      }
    });
  }
  std::string Message() { return std::move(message_); }

  template <class Done>
  void Write(const std::string& bytes, bool binary, Done done) {
    header_ = pipe::FormatFrameHeader(binary ? pipe::FrameKind::Binary : pipe::FrameKind::Text, bytes.size());
    // The header and the message's own bytes, not a copy of a 20 MiB answer.
    const std::array<boost::asio::const_buffer, 2> buffers = {boost::asio::buffer(header_),
                                                              boost::asio::buffer(bytes)};
    boost::asio::async_write(pipe_, buffers, [done = std::move(done)](ErrorCode ec, size_t) mutable { done(ec); });
  }

  template <class Done>
  void Close(CloseCode code, Done done) {
    Refuse(code, "", std::move(done));
  }

  void Abort() {
    ErrorCode ignored;
    pipe_.close(ignored);
  }

 private:
  // The close frame with its code and reason, then the end of the pipe;
  // done gets an error, as a read that ended.
  template <class Done>
  void Refuse(CloseCode code, const std::string& reason, Done done) {
    closing_ = pipe::FormatFrame(pipe::FrameKind::Close,
                                 nlohmann::json({{"code", static_cast<int>(code)}, {"reason", reason}}).dump());
    boost::asio::async_write(pipe_, boost::asio::buffer(closing_),
                             [this, done = std::move(done)](ErrorCode, size_t) mutable {
                               Abort();
                               done(boost::asio::error::eof);
                             });
  }

  // The next whole frame into reader_; a stream that is no pipe's is refused.
  template <class Done>
  void Next(Done done) {
    while (used_ < have_) {
      size_t taken = 0;
      const pipe::FrameReader::Status status = reader_.Add(chunk_.data() + used_, have_ - used_, &taken);
      used_ += taken;
      if (status == pipe::FrameReader::Status::Malformed)
        return Refuse(CloseCode::protocol_error, reader_.Error(), std::move(done));
      // Never from within the read that asked: a page's frames may wait
      // in the buffer by the hundred.
      if (status == pipe::FrameReader::Status::Frame)
        return boost::asio::post(pipe_.get_executor(), [done = std::move(done)]() mutable { done(ErrorCode()); });
    }
    pipe_.async_read_some(boost::asio::buffer(chunk_), [this, done = std::move(done)](ErrorCode ec, size_t n) mutable {
      if (ec) return done(ec);
      have_ = n;
      used_ = 0;
      Next(std::move(done));
    });
  }

  boost::asio::windows::stream_handle pipe_;
  pipe::FrameReader reader_;
  std::array<char, 64 * 1024> chunk_;
  size_t have_ = 0;
  size_t used_ = 0;
  std::string origin_;
  std::string message_;
  std::array<char, pipe::kFrameHeaderBytes> header_ = {};
  std::string closing_;
};

}  // namespace net
}  // namespace bridge
