// How the bridge sets up a page's WebSocket once the upgrade is accepted.
// Header-only, so that a program of the same build (the benchmark's bare
// WebSocket end) can set up its sockets exactly alike.
#pragma once

#include <cstddef>

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace bridge {

inline void SetUpPageSocket(boost::beast::websocket::stream<boost::beast::tcp_stream>& ws,
                            std::size_t maxMessageBytes) {
  namespace websocket = boost::beast::websocket;
  ws.read_message_max(maxMessageBytes);
  ws.set_option(websocket::stream_base::timeout::suggested(boost::beast::role_type::server));
  // Each message as one frame, written from the message's own bytes: Beast's
  // default cuts a message into frames of its 4 KiB write buffer, one socket
  // write each, which made a 20 MiB answer 5,120 writes and a video frame
  // ten. Nothing is lost: no extension needs the buffer (no compression,
  // and a server masks nothing).
  ws.auto_fragment(false);
}

}  // namespace bridge
