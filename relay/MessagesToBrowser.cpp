#include "relay/MessagesToBrowser.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "bridge/text/PlainJsonText.h"
#include "relay/Base64.h"

namespace relay {
namespace {

using Json = nlohmann::json;

std::string Dump(const Json& message) {
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// `plain`: the data is known to go into JSON as it is. Nearly every part is
// (Base64 always), and goes in without the serializer, which would go
// through it a byte at a time. The same bytes as the serializer's.
std::string PartMessage(const char* type, std::string data, bool more, bool plain) {
  if (plain) {
    static const char kHead[] = "{\"data\":\"";
    const std::string tail = std::string("\",\"more\":") + (more ? "true" : "false") + ",\"type\":\"" + type + "\"}";
    std::string message;
    message.reserve(sizeof(kHead) + data.size() + tail.size());
    return message.append(kHead).append(data).append(tail);
  }
  Json message = Json::object();
  message["type"] = type;
  message["data"] = std::move(data);
  message["more"] = more;
  return Dump(message);
}

// The most bytes that one byte of text can become in the JSON text: a
// control character \u00XX, a quote or backslash escaped, a byte that is
// not UTF-8 the three of U+FFFD (a character's bytes each stand for fewer).
size_t MostEscapedSize(unsigned char byte) {
  if (byte < 0x20) return 6;
  if (byte == '"' || byte == '\\') return 2;
  if (byte >= 0x80) return 3;
  return 1;
}

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Room for the rest of a part's message: {"data":"","more":false,"type":"text"}.
constexpr size_t kPartEnvelope = 64;

// Where the part that starts at `start` ends: at most kMaxTextPart bytes,
// as many as the message's size allows in the worst case of their escaping,
// and never inside a character. Bytes that are not UTF-8 (more than three
// continuation bytes in a row) may be cut anywhere. *plain tells that the
// part's bytes go into JSON as they are (false: not known).
size_t TextPartEnd(std::string_view text, size_t start, bool* plain) {
  // Plain bytes up to the text's end, or a whole part of them before a byte
  // that starts a character, end where the loop below would end them, found
  // without a step per byte.
  const size_t window = std::min(kMaxTextPart, text.size() - start);
  *plain = bridge::text::IsPlainJsonText(text.substr(start, window));
  if (*plain && (start + window == text.size() || !IsContinuationByte(text[start + window]))) return start + window;
  *plain = false;
  const size_t budget = kMaxMessageToBrowser - kPartEnvelope;
  size_t end = start;
  size_t escaped = 0;
  while (end < text.size() && end - start < kMaxTextPart) {
    const size_t grows = MostEscapedSize(static_cast<unsigned char>(text[end]));
    if (escaped + grows > budget) break;
    escaped += grows;
    ++end;
  }
  if (end == text.size()) return end;
  size_t lead = end;
  while (lead > start && end - lead < 3 && IsContinuationByte(text[lead])) --lead;
  return lead > start && !IsContinuationByte(text[lead]) ? lead : end;
}

}  // namespace

bool SendTextParts(std::string_view text, const SendToBrowser& send) {
  size_t sent = 0;
  return SendTextPartsSoFar(text, true, &sent, send);
}

bool SendTextPartsSoFar(std::string_view text, bool complete, size_t* sent, const SendToBrowser& send) {
  size_t start = 0;
  *sent = 0;
  for (;;) {
    bool plain = false;
    const size_t end = TextPartEnd(text, start, &plain);
    // A part that reaches the end of what came may end elsewhere once more comes.
    const bool last = end == text.size();
    if (last && !complete) return true;
    if (!send(PartMessage("text", std::string(text.substr(start, end - start)), !last, plain))) return false;
    start = end;
    *sent = start;
    if (last) return true;
  }
}

bool SendBinaryParts(std::string_view bytes, const SendToBrowser& send) {
  constexpr size_t kBytesPerPart = kMaxBase64Part / 4 * 3;
  size_t start = 0;
  do {
    const size_t end = std::min(bytes.size(), start + kBytesPerPart);
    std::string data;
    AppendBase64(bytes.substr(start, end - start), &data);
    if (!send(PartMessage("binary", std::move(data), end < bytes.size(), true))) return false;
    start = end;
  } while (start < bytes.size());
  return true;
}

std::string CloseMessage(int code, std::string_view reason) {
  Json message = Json::object();
  message["type"] = "close";
  message["code"] = code;
  message["reason"] = std::string(reason);
  return Dump(message);
}

std::string CloseMessageFromBridge(std::string_view payload) {
  // The bridge's own reasons are a sentence; a payload far beyond one is
  // not read, which also keeps the message well below the browser's limit.
  constexpr size_t kMostPayload = 4096;
  const char* const unreadable = "the npVistrel bridge ended the connection with a close that could not be read";
  if (payload.size() > kMostPayload) return CloseMessage(1006, unreadable);
  const Json close = Json::parse(payload.begin(), payload.end(), nullptr, false);
  if (!close.is_object()) return CloseMessage(1006, unreadable);
  const auto code = close.find("code");
  const auto reason = close.find("reason");
  if (code == close.end() || !code->is_number_integer() || (reason != close.end() && !reason->is_string())) {
    return CloseMessage(1006, unreadable);
  }
  const int64_t number = code->get<int64_t>();
  if (number < 1000 || number > 4999) return CloseMessage(1006, unreadable);
  return CloseMessage(static_cast<int>(number), reason == close.end() ? "" : reason->get_ref<const std::string&>());
}

}  // namespace relay
