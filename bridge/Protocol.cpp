/*
 * Reads the client's JSON messages into Requests and writes the bridge's hellos, results, events,
 * errors and frames. ParseRequest and ParseSyncCall share ParseJson, which checks size and syntax,
 * and Parse, which checks the fields and stops at the first error, reported through ProtocolError.
 * Answers go through the JSON serializer, apart from plain texts, which are spliced between fixed
 * pieces of JSON. Those pieces have to match the serializer's member order and spacing, so a
 * change to one form needs the same change in the other.
 */
#include "bridge/Protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "bridge/text/PlainJsonText.h"

namespace bridge {
namespace {

using json = nlohmann::ordered_json;

// Texts that are not UTF-8 (a plug-in may hand out ANSI bytes) go out with
// U+FFFD in place of the bad bytes, as a browser reads them.
std::string Dump(const json& message) {
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

// These are the names Typed accepts, so a value sent out can be sent back in the same form. The
// last return covers a kind outside the enum.
const char* KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Undefined: return "undefined";
    case ValueKind::Null: return "null";
    case ValueKind::Boolean: return "boolean";
    case ValueKind::Int32: return "int32";
    case ValueKind::Double: return "double";
    case ValueKind::String: return "string";
    case ValueKind::Object: return "object";
  }
  return "undefined";
}

// Undefined, null and object go out as a type alone, without a "value" member; false, 0 and the
// empty text keep theirs. Int32 5 becomes {"type":"int32","value":5}.
json ValueJson(const Value& value) {
  json typed = {{"type", KindName(value.kind)}};
  switch (value.kind) {
    case ValueKind::Boolean:
      typed["value"] = value.boolean;
      break;
    case ValueKind::Int32:
      typed["value"] = value.int32;
      break;
    // The serializer would write NaN and the infinities as null; Typed reads these three texts
    // back into the same numbers.
    case ValueKind::Double:
      // JSON has no NaN or infinities: those go as their script names.
      if (std::isnan(value.number)) typed["value"] = "NaN";
      else if (std::isinf(value.number)) typed["value"] = value.number > 0 ? "Infinity" : "-Infinity";
      else typed["value"] = value.number;
      break;
    case ValueKind::String:
      typed["value"] = value.text;
      break;
    default:
      break;
  }
  return typed;
}

// The checks of one message. Each method returns false once it has filled *error_, and callers
// pass that on at once, so the first error found is the one reported. Targets may be partly filled
// by then.
class Parse {
 public:
  explicit Parse(ProtocolError* error) : error_(error) {}

  // Returns false so that a check can end with it in one statement. hasId and id are left as they
  // are, which lets an error name the request it belongs to.
  bool Fail(const std::string& code, const std::string& message) {
    error_->code = code;
    error_->message = message;
    return false;
  }

  // Whole numbers within 32 bits become Int32, all others Double: 2147483647 stays an Int32,
  // 2147483648 becomes a Double. 5.0 is a Double too, because the parser keeps it as a
  // floating-point number.
  bool Number(const json& number, Value* value) {
    if (number.is_number_integer()) {
      // Unsigned numbers are compared as such, since one beyond the signed 64-bit range could turn
      // negative as an int64_t and seem to fit.
      const bool fits = number.is_number_unsigned()
                            ? number.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                            : number.get<int64_t>() >= INT32_MIN && number.get<int64_t>() <= INT32_MAX;
      if (fits) {
        *value = Value::Int32(static_cast<int32_t>(number.get<int64_t>()));
        return true;
      }
    }
    *value = Value::Double(number.get<double>());
    return true;
  }

  // A plain JSON scalar, or a typed value {"type": ..., "value": ...}.
  bool AnyValue(const json& item, const std::string& where, Value* value) {
    switch (item.type()) {
      case json::value_t::null:
        *value = Value::Null();
        return true;
      case json::value_t::boolean:
        *value = Value::Boolean(item.get<bool>());
        return true;
      case json::value_t::number_integer:
      case json::value_t::number_unsigned:
      case json::value_t::number_float:
        return Number(item, value);
      case json::value_t::string:
        *value = Value::String(item.get<std::string>());
        return true;
      case json::value_t::object:
        return Typed(item, where, value);
      default:
        return Fail("bad-field", where + " is an array: only script values can be passed");
    }
  }

  // Reads the typed form, which can say what plain JSON cannot: undefined, an object, NaN, the
  // infinities, or that 3 is meant as a double. A "value" beside undefined, null or object is
  // ignored.
  bool Typed(const json& item, const std::string& where, Value* value) {
    const auto type = item.find("type");
    if (type == item.end() || !type->is_string())
      return Fail("bad-field", where + " is an object without a \"type\"");
    const std::string name = type->get<std::string>();
    const auto inner = item.find("value");
    const bool has = inner != item.end();
    if (name == "undefined" || name == "null" || name == "object") {
      *value = name == "undefined" ? Value::Undefined()
               : name == "null"    ? Value::Null()
                                   : Value::Object();
      return true;
    }
    if (!has) return Fail("bad-field", where + " of type \"" + name + "\" has no \"value\"");
    if (name == "boolean" && inner->is_boolean()) {
      *value = Value::Boolean(inner->get<bool>());
      return true;
    }
    if (name == "string" && inner->is_string()) {
      *value = Value::String(inner->get<std::string>());
      return true;
    }
    // Number does the range check: a whole number that comes back as a Double did not fit. 5.0
    // does not enter here and ends at the last error.
    if (name == "int32" && inner->is_number_integer()) {
      Value number;
      Number(*inner, &number);
      if (number.kind != ValueKind::Int32)
        return Fail("bad-field", where + " is beyond the 32-bit range of \"int32\"");
      *value = number;
      return true;
    }
    // Whole numbers are accepted as well, so 3 becomes the Double 3.0 here, where a plain 3 would
    // become an Int32.
    if (name == "double" && inner->is_number()) {
      *value = Value::Double(inner->get<double>());
      return true;
    }
    if (name == "double" && inner->is_string()) {
      const std::string text = inner->get<std::string>();
      const double inf = std::numeric_limits<double>::infinity();
      if (text == "NaN") *value = Value::Double(std::numeric_limits<double>::quiet_NaN());
      else if (text == "Infinity") *value = Value::Double(inf);
      else if (text == "-Infinity") *value = Value::Double(-inf);
      else return Fail("bad-field", where + " is a \"double\" text other than NaN or Infinity");
      return true;
    }
    // Also the end for a type name that is not known, provided it came with a "value"; without one
    // it failed above.
    return Fail("bad-field", where + " has a \"value\" that is not a \"" + name + "\"");
  }

  // A field that is missing, not a text or empty gives the same error.
  bool Text(const json& message, const char* field, std::string* text) {
    const auto found = message.find(field);
    if (found == message.end() || !found->is_string() || found->get<std::string>().empty())
      return Fail("bad-field", std::string("\"") + field + "\" must be a non-empty text");
    *text = found->get<std::string>();
    return true;
  }

  // Fills *request from one message. The id is read before the type, so that errors found later
  // can carry it. hello and drawn are handled before the check that demands an id; the other kinds
  // need one.
  bool Request(const json& message, bridge::Request* request) {
    if (!message.is_object()) return Fail("malformed", "a message must be a JSON object");
    const auto id = message.find("id");
    if (id != message.end()) {
      // The parser stores whole numbers from 0 up as unsigned, so this one test turns away -1, 1.0
      // and texts alike.
      if (!id->is_number_unsigned() || id->get<uint64_t>() > UINT32_MAX)
        return Fail("bad-field", "\"id\" must be a whole number from 0 to 4294967295");
      error_->hasId = true;
      error_->id = request->id = static_cast<uint32_t>(id->get<uint64_t>());
    }
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string())
      return Fail("bad-field", "a message needs a \"type\" text");
    const std::string kind = type->get<std::string>();
    if (kind == "hello") {
      request->kind = RequestKind::Hello;
      const auto versions = message.find("versions");
      if (versions == message.end() || !versions->is_array() || versions->empty())
        return Fail("bad-field", "hello needs \"versions\", the protocol versions the client speaks");
      for (const json& v : *versions) {
        if (!v.is_number_integer()) return Fail("bad-field", "\"versions\" must hold whole numbers");
        request->versions.push_back(static_cast<int>(v.get<int64_t>()));
      }
      const auto instance = message.find("instance");
      if (instance != message.end()) {
        // Naming an instance obliges the client to give its token too; a "token" without an
        // "instance" is not read.
        if (!Text(message, "instance", &request->instance) || !Text(message, "token", &request->token))
          return false;
      }
      for (const char* field : {"width", "height"}) {
        const auto size = message.find(field);
        // A size left out keeps the default the Request was made with.
        if (size == message.end()) continue;
        // The lower bound also catches numbers beyond the signed 64-bit range, which turn negative
        // in the conversion: 18446744073709551615 reads as -1.
        if (!size->is_number_integer() || size->get<int64_t>() < 1 || size->get<int64_t>() > 4096)
          return Fail("bad-field", std::string("\"") + field + "\" must be a whole number from 1 to 4096");
        (field[0] == 'w' ? request->width : request->height) = static_cast<int>(size->get<int64_t>());
      }
      return true;
    }
    if (kind == "drawn") {
      request->kind = RequestKind::Drawn;
      const auto sequence = message.find("sequence");
      if (sequence == message.end() || !sequence->is_number_unsigned() ||
          sequence->get<uint64_t>() > UINT32_MAX)
        return Fail("bad-field", "drawn needs \"sequence\", the frame's number");
      request->sequence = static_cast<uint32_t>(sequence->get<uint64_t>());
      return true;
    }
    // Comes before the remaining types are told apart, so an unknown type without an id is
    // reported as lacking the id. The type is the client's own text, hence shortened.
    if (id == message.end()) return Fail("bad-field", "a " + Shortened(kind) + " message needs an \"id\"");
    if (kind == "call" || kind == "callDefault") {
      request->kind = kind == "call" ? RequestKind::Call : RequestKind::CallDefault;
      if (request->kind == RequestKind::Call && !Text(message, "method", &request->member))
        return false;
      const auto args = message.find("args");
      // A call without "args" is a call with none.
      if (args != message.end()) {
        if (!args->is_array()) return Fail("bad-field", "\"args\" must be an array");
        for (size_t i = 0; i < args->size(); ++i) {
          Value value;
          // Arguments are counted from 0 in the error text. The first bad one ends the parse, with
          // those before it already in the request.
          if (!AnyValue((*args)[i], "argument " + std::to_string(i), &value)) return false;
          request->args.push_back(std::move(value));
        }
      }
      return true;
    }
    if (kind == "get" || kind == "set") {
      request->kind = kind == "get" ? RequestKind::Get : RequestKind::Set;
      if (!Text(message, "property", &request->member)) return false;
      if (request->kind == RequestKind::Get) return true;
      const auto value = message.find("value");
      if (value == message.end()) return Fail("bad-field", "set needs a \"value\"");
      return AnyValue(*value, "\"value\"", &request->value);
    }
    if (kind == "watch") {
      request->kind = RequestKind::Watch;
      const auto video = message.find("video");
      if (video == message.end() || !video->is_boolean())
        return Fail("bad-field", "watch needs \"video\": true or false");
      request->video = video->get<bool>();
      const auto credit = message.find("credit");
      // Without "credit" the request keeps its default.
      if (credit != message.end()) {
        if (!credit->is_number_integer() || credit->get<int64_t>() < 1 ||
            credit->get<int64_t>() > kMaxFrameCredit)
          return Fail("bad-field", "\"credit\" must be a whole number from 1 to " +
                                       std::to_string(kMaxFrameCredit));
        request->credit = static_cast<int>(credit->get<int64_t>());
      }
      return true;
    }
    if (kind == "simulate") {
      request->kind = RequestKind::Simulate;
      const auto button = message.find("button");
      const auto face = message.find("face");
      const auto liveness = message.find("liveness");
      const auto fault = message.find("fault");
      // A "fault" member settles the matter: if it is wrong the message is refused, even when a
      // valid "button" stands beside it. The other three are tried in the order button, liveness,
      // face, and one of the wrong type is passed over for the next.
      if (fault != message.end()) {
        // A fault armed in the virtual camera, to see what survives it.
        const auto operation = message.find("operation");
        const auto call = message.find("call");
        // The order of these tests matters: operation and call are looked into only after they are
        // known to be there.
        if (!fault->is_string() || (*fault != "crash" && *fault != "hang") || operation == message.end() ||
            !operation->is_string() || (call != message.end() && (!call->is_number_integer() ||
                                                                  call->get<int64_t>() < 1 ||
                                                                  call->get<int64_t>() > INT32_MAX)))
          return Fail("bad-field", "a fault is \"fault\": \"crash\" or \"hang\", \"operation\": a Qel_ name "
                                   "and \"call\": 1 or more (1, the next call, by default)");
        // A fault reuses the general fields: simulated holds crash or hang, simulatedPath the
        // operation's name and simulatedCode the number of the call.
        request->simulated = fault->get<std::string>();
        request->simulatedPath = operation->get<std::string>();
        request->simulatedCode = call == message.end() ? 1 : static_cast<int32_t>(call->get<int64_t>());
      } else if (button != message.end() && button->is_number_integer()) {
        request->simulated = "button";
        request->simulatedCode = static_cast<int32_t>(button->get<int64_t>());
      } else if (liveness != message.end() && liveness->is_number_integer()) {
        request->simulated = "liveness";
        request->simulatedCode = static_cast<int32_t>(liveness->get<int64_t>());
      } else if (face != message.end() && face->is_string()) {
        request->simulated = "face";
        request->simulatedPath = face->get<std::string>();
      } else {
        return Fail("bad-field",
                    "simulate needs \"button\" or \"liveness\" (a number), \"face\" (a path) or \"fault\"");
      }
      return true;
    }
    return Fail("unknown-type", "no message has the type \"" + Shortened(kind) + "\"");
  }

 private:
  ProtocolError* error_;
};

// The size is checked before parsing, so an oversized message costs no JSON tree. A syntax error,
// which the library throws, is turned into an error code here; no id has been read at that point,
// so the error goes out with a null one.
bool ParseJson(std::string_view text, json* message, ProtocolError* error) {
  if (text.size() > kMaxMessageBytes) {
    error->code = "too-large";
    error->message = "a message may hold at most " + std::to_string(kMaxMessageBytes) + " bytes";
    return false;
  }
  try {
    *message = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    error->code = "malformed";
    error->message = std::string("the message is not JSON: ") + e.what();
    return false;
  }
  return true;
}

// A long text (a 20 MiB Base64 image) goes straight into the message when
// it needs no escaping, rather than copied into a JSON tree and written out
// by the serializer a byte at a time, which was most of the bridge's own
// time for such an answer. The same bytes as the serializer's.
bool PlainTextResult(uint32_t id, std::string_view text, std::string* message, std::string_view before = {},
                     std::string_view after = {}) {
  // False leaves the text to the serializer, which escapes it. before and after let a synchronous
  // answer be built around the result in the same buffer, without a second copy of the text.
  if (!text::IsPlainJsonText(text)) return false;
  // The order type, id, value is the one SerializedResult gets from ordered_json, which keeps
  // members as they were inserted.
  static const char kHead[] = "{\"type\":\"result\",\"id\":";
  static const char kValue[] = ",\"value\":{\"type\":\"string\",\"value\":\"";
  const std::string number = std::to_string(id);
  message->clear();
  // Reserves for the whole message, so the appends do not move a long text again. The 3 is the
  // closing quote and two braces; each sizeof counts a terminating zero as well, which leaves two
  // bytes spare.
  message->reserve(before.size() + sizeof(kHead) + number.size() + sizeof(kValue) + text.size() + 3 +
                   after.size());
  message->append(before).append(kHead).append(number).append(kValue).append(text).append("\"}}").append(after);
  return true;
}

// What comes before and after the answer in a synchronous call's answer.
std::string SyncAnswerHead(const std::vector<PageEvent>& events);
// Closes the object that SyncAnswerHead leaves open.
const char kSyncAnswerTail[] = "}";

// The general way to a result, for values that are not texts and for texts that need escaping or
// hold bad bytes.
std::string SerializedResult(uint32_t id, const Value& value) {
  return Dump({{"type", "result"}, {"id", id}, {"value", ValueJson(value)}});
}

}  // namespace

// Cuts at most bytes and adds three dots, so the result can be three bytes longer than most.
// text[end] exists, as the text is longer than most here. For "abé", the bytes 61 62 C3 A9, and
// most 3, the byte at 3 continues a character, so end goes back to 2 and "ab..." comes out.
std::string Shortened(std::string_view text, size_t most) {
  if (text.size() <= most) return std::string(text);
  size_t end = most;
  // Not inside a UTF-8 sequence: back to the byte that starts one.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "...";
}

Value Value::Null() {
  Value v;
  v.kind = ValueKind::Null;
  return v;
}
Value Value::Boolean(bool b) {
  Value v;
  v.kind = ValueKind::Boolean;
  v.boolean = b;
  return v;
}
Value Value::Int32(int32_t i) {
  Value v;
  v.kind = ValueKind::Int32;
  v.int32 = i;
  return v;
}
Value Value::Double(double d) {
  Value v;
  v.kind = ValueKind::Double;
  v.number = d;
  return v;
}
Value Value::String(std::string utf8) {
  Value v;
  v.kind = ValueKind::String;
  v.text = std::move(utf8);
  return v;
}
Value Value::Object() {
  Value v;
  v.kind = ValueKind::Object;
  return v;
}

// Both outputs are reset first, because the parse appends to versions and args and sets hasId
// without clearing them. On false, *request may be partly filled and should not be used.
bool ParseRequest(std::string_view text, Request* request, ProtocolError* error) {
  *request = Request();
  *error = ProtocolError();
  json message;
  if (!ParseJson(text, &message, error)) return false;
  return Parse(error).Request(message, request);
}

// One match among the versions offered is enough. The error code "version" also makes FormatError
// add the version spoken here.
bool SpeaksOurVersion(const Request& hello, ProtocolError* error) {
  for (int v : hello.versions)
    if (v == kProtocolVersion) return true;
  error->code = "version";
  error->message = "the bridge speaks protocol version " + std::to_string(kProtocolVersion) + " only";
  return false;
}

// Parses the request as ParseRequest does, then narrows it to the kinds a synchronous call may
// carry. Each kind but hello must also name its instance and token, which go into the call, not
// into the request.
bool ParseSyncCall(std::string_view text, SyncCall* call, ProtocolError* error) {
  *call = SyncCall();
  *error = ProtocolError();
  json message;
  if (!ParseJson(text, &message, error)) return false;
  Parse parse(error);
  if (!parse.Request(message, &call->request)) return false;
  const RequestKind kind = call->request.kind;
  if (kind == RequestKind::Hello) {
    // A hello's "instance" was already read into the request by the common parse, so adopting an
    // instance is refused here.
    if (!call->request.instance.empty())
      return parse.Fail("bad-field", "a synchronous hello makes a new instance: it names none");
    return true;
  }
  if (kind == RequestKind::Watch || kind == RequestKind::Simulate || kind == RequestKind::Drawn)
    return parse.Fail("unknown-type", "a synchronous call carries a hello, call, callDefault, get or set");
  return parse.Text(message, "instance", &call->instance) &&
         parse.Text(message, "token", &call->token);
}

std::string FormatHello(const HelloAnswer& hello) {
  // lastEnd goes out as null rather than as an empty text when there is nothing to tell.
  return Dump({{"type", "hello"},
               {"version", kProtocolVersion},
               {"bridge", hello.bridgeVersion},
               {"plugin", {{"version", hello.pluginVersion}, {"mimeType", hello.mimeType}}},
               {"instance", hello.instance},
               {"token", hello.token},
               {"origin", hello.origin},
               {"bridgeStarted", hello.bridgeStarted},
               {"restarts", hello.restarts},
               {"lastEnd", hello.lastEnd.empty() ? nlohmann::json(nullptr) : nlohmann::json(hello.lastEnd)}});
}

// Both ways give the same message; the first avoids the JSON tree, the second takes texts that
// have to be escaped or repaired.
std::string FormatTextResult(uint32_t id, std::string_view text) {
  std::string message;
  if (PlainTextResult(id, text, &message)) return message;
  return SerializedResult(id, Value::String(std::string(text)));
}

std::string FormatResult(uint32_t id, const Value& value) {
  return value.kind == ValueKind::String ? FormatTextResult(id, value.text) : SerializedResult(id, value);
}

std::string FormatException(uint32_t id, const std::string& message) {
  return Dump({{"type", "exception"}, {"id", id}, {"message", message}});
}

// Events carry no id. Their arguments take the typed form, so a client can tell an int32 from a
// double.
std::string FormatEvent(const PageEvent& event) {
  json args = json::array();
  for (const Value& value : event.args) args.push_back(ValueJson(value));
  return Dump({{"type", "event"}, {"name", event.function}, {"args", args}});
}

std::string FormatError(const ProtocolError& error) {
  json message = {{"type", "error"}, {"code", error.code}, {"message", error.message}};
  // An error found before the id could be read says so with null, instead of leaving the member
  // out.
  message["id"] = error.hasId ? json(error.id) : json(nullptr);
  if (error.code == "version") message["versions"] = {kProtocolVersion};
  if (error.limit > 0) message["limit"] = error.limit;
  return Dump(message);
}

namespace {

// Leaves the object open after "answer": for the caller to add a finished message and the tail.
// Without events it gives {"events":[],"answer":.
std::string SyncAnswerHead(const std::vector<PageEvent>& events) {
  std::string text = "{\"events\":[";
  for (size_t i = 0; i < events.size(); ++i) {
    if (i > 0) text += ',';
    text += FormatEvent(events[i]);
  }
  return text + "],\"answer\":";
}

}  // namespace

// The answer has to be complete JSON already, as it is put in without a check.
std::string FormatSyncAnswer(const std::vector<PageEvent>& events, const std::string& answer) {
  // The answer is already a message of ours: spliced in, not parsed again.
  std::string text = SyncAnswerHead(events);
  text.reserve(text.size() + answer.size() + sizeof(kSyncAnswerTail));
  return text.append(answer).append(kSyncAnswerTail);
}

const char kSplitAnswerType[] = "text/x-npvistrel-split";

// Chooses among three forms. A plain text with split allowed follows the JSON after a line break,
// unquoted; a plain text without split is spliced into the JSON; any other text is escaped by the
// serializer, even where split was allowed.
SyncAnswer FormatSyncTextAnswer(const std::vector<PageEvent>& events, uint32_t id, std::string_view text,
                                bool split, std::shared_ptr<const char> owner) {
  std::string message;
  if (split && text::IsPlainJsonText(text)) {
    // The result's value has no "value" member here, as the text follows the line break. The
    // serializer escapes line breaks inside texts, so the first raw one ends the JSON. Id 7 with
    // the text abc and no events gives
    // {"events":[],"answer":{"type":"result","id":7,"value":{"type":"string"}}}, a line break,
    // then abc.
    static const char kValue[] = ",\"value\":{\"type\":\"string\"}}}\n";
    message = SyncAnswerHead(events) + "{\"type\":\"result\",\"id\":" + std::to_string(id) + kValue;
    // Without an owner nothing keeps the text's bytes alive after the return, so they are copied
    // in behind the JSON.
    if (owner == nullptr) {
      message.reserve(message.size() + text.size());
      return message.append(text);
    }
    SyncAnswer answer(std::move(message));
    // The tail is only a view; tailOwner keeps the bytes it points to until the answer is done
    // with.
    answer.tailOwner = std::move(owner);
    answer.tail = text;
    return answer;
  }
  if (PlainTextResult(id, text, &message, SyncAnswerHead(events), kSyncAnswerTail)) return message;
  return FormatSyncAnswer(events, SerializedResult(id, Value::String(std::string(text))));
}

// Lays a frame out as a four-byte length of the JSON head, the head, then the picture. The
// picture's own length is not written: it is whatever remains of the message.
std::string FormatFrame(const FrameHeader& header, const std::string& jpeg) {
  const std::string head = Dump({{"type", "frame"},
                                 {"sequence", header.sequence},
                                 {"width", header.width},
                                 {"height", header.height},
                                 {"drawnAt", header.drawnAt}});
  std::string message(4, '\0');
  const uint32_t length = static_cast<uint32_t>(head.size());
  // Lowest byte first, whatever the machine's own order: a head of 300 bytes, 0x12C, gives 2C 01
  // 00 00.
  for (int i = 0; i < 4; ++i) message[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  message += head;
  message += jpeg;
  return message;
}

}  // namespace bridge
