// The body of a synchronous answer over HTTP: its text, then its tail (a
// large text result where the plug-in left it), written from where each
// lies.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include "bridge/Protocol.h"

namespace bridge {
namespace net {

struct AnswerBody {
  using value_type = SyncAnswer;

  static std::uint64_t size(const value_type& body) { return body.size(); }

  class writer {
   public:
    using const_buffers_type = std::array<boost::asio::const_buffer, 2>;

    template <bool isRequest, class Fields>
    writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& body) : body_(body) {}

    void init(boost::beast::error_code& ec) { ec = {}; }

    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
      ec = {};
      return {{const_buffers_type{boost::asio::buffer(body_.text),
                                  boost::asio::buffer(body_.tail.data(), body_.tail.size())},
               false}};
    }

   private:
    const value_type& body_;
  };
};

}  // namespace net
}  // namespace bridge
