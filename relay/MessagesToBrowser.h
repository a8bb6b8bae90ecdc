// The messages the relay sends the browser: the bridge's messages in parts
// small enough for the browser, and the close that ends the connection. Pure.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace relay {

// The most of the bridge's text one part carries (cut between characters).
constexpr size_t kMaxTextPart = size_t{256} << 10;
// The most Base64 characters of a binary message one part carries.
constexpr size_t kMaxBase64Part = size_t{768} << 10;
// Every message to the browser stays below this many bytes: browsers take
// at most 1 MB from a host, and reading that as 10^6 holds for all of them.
constexpr size_t kMaxMessageToBrowser = 1000000;

// Takes one message's JSON text to the browser; false when it could not go.
using SendToBrowser = std::function<bool(const std::string& json)>;

// Sends a text message of the bridge as {"type":"text","data":...,"more":...}
// parts, in order, stopping at the first that can not go (false then). Bytes
// that are not UTF-8 arrive as U+FFFD.
bool SendTextParts(std::string_view text, const SendToBrowser& send);

// The same while the message still arrives: `text` is what came of it and
// was not sent yet. The parts whose end is known from it go, the same parts
// as of the whole message; *sent tells how many of its bytes they took.
// With `complete` (text is all the rest), the rest goes, its last part last.
bool SendTextPartsSoFar(std::string_view text, bool complete, size_t* sent, const SendToBrowser& send);

// Sends a binary message of the bridge as {"type":"binary","data":...,"more":...}
// parts of its Base64 text, each a whole number of groups of four.
bool SendBinaryParts(std::string_view bytes, const SendToBrowser& send);

// {"type":"close","code":N,"reason":"..."}
std::string CloseMessage(int code, std::string_view reason);

// The close message for the payload of the bridge's close frame,
// {"code":N,"reason":"..."}; one that can not be read closes with 1006.
std::string CloseMessageFromBridge(std::string_view payload);

}  // namespace relay
