// The bridge's messages, version 1: what a page's script sends over the
// WebSocket (or in the body of a synchronous HTTP call) and what the bridge
// answers, as plain records. Parsing and formatting live here and nowhere
// else; docs/bridge-protocol.md is the reference a client is written from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bridge {

constexpr int kProtocolVersion = 1;
// The largest text message taken; a longer one is answered "too-large".
constexpr size_t kMaxMessageBytes = 64u << 20;

// A script value as the page sees it.
enum class ValueKind { Undefined, Null, Boolean, Int32, Double, String, Object };

struct Value {
  ValueKind kind = ValueKind::Undefined;
  bool boolean = false;
  int32_t int32 = 0;
  double number = 0;
  std::string text;  // UTF-8

  static Value Undefined() { return Value(); }
  static Value Null();
  static Value Boolean(bool b);
  static Value Int32(int32_t i);
  static Value Double(double d);
  static Value String(std::string utf8);
  static Value Object();
};

enum class RequestKind {
  Hello,        // the first message: the versions the client speaks
  Call,         // object.method(args...)
  CallDefault,  // object(args...)
  Get,          // object.property
  Set,          // object.property = value
  Watch,        // start or stop the live video frames
  Simulate,     // the virtual camera reports a device event (simulator only)
  Drawn,        // the page took a frame (drew or dropped it): one more may come
};

// Frames a page may have unacknowledged at most, when it watches with credit.
constexpr int kMaxFrameCredit = 8;

struct Request {
  RequestKind kind = RequestKind::Hello;
  uint32_t id = 0;                // echoed in the answer (not in hello)
  std::vector<int> versions;      // hello
  int width = 640, height = 480;  // hello: the element's size
  // hello: an instance made by a synchronous hello, which this socket takes
  // over with the token of that hello's answer (both empty: a new instance).
  std::string instance;
  std::string token;
  std::string member;             // the method (Call) or property (Get, Set)
  std::vector<Value> args;        // Call, CallDefault
  Value value;                    // Set
  bool video = false;             // Watch
  int credit = 0;                 // Watch: frames unacknowledged at most (0: no acknowledgements)
  uint32_t sequence = 0;          // Drawn
  // Simulate: one of a button code, a face image's path, a liveness outcome,
  // a fault (the operation in simulatedPath, its call in simulatedCode).
  std::string simulated;          // "button", "face", "liveness", "crash" or "hang"
  int32_t simulatedCode = 0;
  std::string simulatedPath;
};

// Why a message could not be taken. `code` is one of the protocol's error
// codes; `id` is the message's own when it could be read.
struct ProtocolError {
  std::string code;
  std::string message;
  bool hasId = false;
  uint32_t id = 0;
  int limit = 0;  // "busy": the number of pages the bridge serves at once
};

// A name or path from a message, cut to `most` bytes (at a character
// boundary) for an error text: the message itself may be 64 MiB.
std::string Shortened(std::string_view text, size_t most = 80);

// false with `error` filled for text that is not one well-formed request.
bool ParseRequest(std::string_view text, Request* request, ProtocolError* error);
// Whether a hello's `versions` hold the one the bridge speaks; false fills
// `error` with the "version" refusal.
bool SpeaksOurVersion(const Request& hello, ProtocolError* error);

// --- the bridge's messages -------------------------------------------------------
struct HelloAnswer {
  std::string bridgeVersion;
  std::string pluginVersion;
  std::string mimeType;
  std::string instance;  // this connection's instance
  std::string token;     // the secret that the synchronous HTTP calls carry
  std::string origin;    // the page's origin, as the plug-in was told
  uint64_t bridgeStarted = 0;  // the bridge process's start, ms since 1970 (UTC)
  // How often the part holding the plug-in was started again, and how the
  // one before ended ("crash", "hang", "ended"; "" for none).
  uint32_t restarts = 0;
  std::string lastEnd;
};

struct PageEvent {
  std::string function;  // CatchButtonMessage, ...
  std::vector<Value> args;
};

std::string FormatHello(const HelloAnswer& hello);
std::string FormatResult(uint32_t id, const Value& value);
// The same for a text result, read where it lies (the plug-in's answer).
std::string FormatTextResult(uint32_t id, std::string_view text);
// The script error that the call would raise in a page.
std::string FormatException(uint32_t id, const std::string& message);
std::string FormatEvent(const PageEvent& event);
std::string FormatError(const ProtocolError& error);
// The answer of a synchronous HTTP call: the events raised during the call,
// then the call's own answer (a result, exception or error message).
std::string FormatSyncAnswer(const std::vector<PageEvent>& events, const std::string& answer);
// A synchronous answer as it goes out: `text`, then `tail`, the bytes of a
// large text result where they lie (kept by tailOwner), which are not
// copied into the answer.
struct SyncAnswer {
  SyncAnswer() = default;
  // Implicit: most answers are one text.
  SyncAnswer(std::string whole) : text(std::move(whole)) {}
  std::string text;
  std::shared_ptr<const char> tailOwner;
  std::string_view tail;

  size_t size() const { return text.size() + tail.size(); }
  std::string Whole() const { return text + std::string(tail); }
};
// The same for a text result. `split` (the request accepts
// kSplitAnswerType) puts a text of printable ASCII after the JSON, past a
// line break, rather than into it: the page then reads it as it is, with no
// JSON to parse around 20 MiB. There such a text is the answer's tail when
// `owner` keeps its bytes, and copied once otherwise, as any text into JSON.
SyncAnswer FormatSyncTextAnswer(const std::vector<PageEvent>& events, uint32_t id, std::string_view text,
                                bool split, std::shared_ptr<const char> owner = nullptr);
// The media type a page script accepts for that form, and that the bridge
// then answers all its synchronous calls with; JSON holds no raw line break,
// so an answer with none is the JSON alone.
extern const char kSplitAnswerType[];

// A video frame, as one binary message: four bytes (little-endian) giving
// the length of a JSON header, the header, then the JPEG.
struct FrameHeader {
  uint32_t sequence = 0;
  int width = 0;
  int height = 0;
  double drawnAt = 0;  // when the window was read, ms since 1970 (UTC)
};
std::string FormatFrame(const FrameHeader& header, const std::string& jpeg);

// The synchronous HTTP call's body: a request as above plus the instance and
// its token, or a hello (without them), which makes an instance that a
// socket then takes over. false with `error` filled when it is not one.
struct SyncCall {
  std::string instance;
  std::string token;
  Request request;
  bool splitText = false;  // set by the caller: the request accepts kSplitAnswerType
};
bool ParseSyncCall(std::string_view text, SyncCall* call, ProtocolError* error);

}  // namespace bridge
