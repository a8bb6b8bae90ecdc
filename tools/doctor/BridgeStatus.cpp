#include "tools/doctor/BridgeStatus.h"

// winsock2.h before windows.h, which would bring the old winsock.h.
#include <winsock2.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "host/TextUtf8.h"
#include "tools/doctor/Winsock.h"

namespace doctor {
namespace {

using Json = nlohmann::json;

// An answer larger than this is not the bridge's status.
const size_t kMaxAnswerBytes = 64 * 1024;

bool Number(const Json& object, const char* name, int64_t* value) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_number_integer()) return false;
  *value = found->get<int64_t>();
  return true;
}

std::string Text(const Json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

const Json* Member(const Json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_object() ? &*found : nullptr;
}

int64_t NowMs() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<int64_t>((ticks - 116444736000000000ull) / 10000);
}

class Socket {
 public:
  Socket() : socket_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
  ~Socket() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  SOCKET Get() const { return socket_; }

 private:
  SOCKET socket_;
};

// Waits until the socket can be read (or written), at most until deadline.
bool Ready(SOCKET s, bool forWriting, int64_t deadline) {
  const int64_t left = deadline - NowMs();
  if (left <= 0) return false;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  timeval wait = {static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
  const int ready = select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr,
                           forWriting ? &failed : nullptr, &wait);
  return ready > 0 && FD_ISSET(s, &set);
}

// Reads the length of a chunked body back into one; false when it is cut.
bool Unchunk(const std::string& chunked, std::string* body) {
  size_t at = 0;
  body->clear();
  while (true) {
    const size_t lineEnd = chunked.find("\r\n", at);
    if (lineEnd == std::string::npos) return false;
    const unsigned long size = std::strtoul(chunked.substr(at, lineEnd - at).c_str(), nullptr, 16);
    at = lineEnd + 2;
    if (size == 0) return true;
    if (chunked.size() < at + size + 2) return false;
    body->append(chunked, at, size);
    at += size + 2;
  }
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

struct HttpAnswer {
  int status = 0;
  std::string body;
};

// Whether `bytes` hold a whole answer; its status and body when they do.
bool WholeAnswer(const std::string& bytes, bool closed, HttpAnswer* answer) {
  const size_t headEnd = bytes.find("\r\n\r\n");
  if (headEnd == std::string::npos) return false;
  const std::string head = Lower(bytes.substr(0, headEnd + 2));
  if (head.compare(0, 5, "http/") != 0) return false;
  const size_t space = head.find(' ');
  answer->status = space == std::string::npos ? 0 : std::atoi(head.c_str() + space + 1);
  const std::string rest = bytes.substr(headEnd + 4);
  const size_t length = head.find("\r\ncontent-length:");
  if (head.find("\r\ntransfer-encoding: chunked") != std::string::npos)
    return Unchunk(rest, &answer->body);
  if (length != std::string::npos) {
    const unsigned long size = std::strtoul(head.c_str() + length + 17, nullptr, 10);
    if (rest.size() < size) return false;
    answer->body = rest.substr(0, size);
    return true;
  }
  answer->body = rest;
  return closed;
}

}  // namespace

bool ParseBridgeStatus(const std::string& body, BridgeStatus* status, std::string* error) {
  *status = BridgeStatus();
  const Json json = Json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    *error = "the body is not a JSON object";
    return false;
  }
  status->version = Text(json, "bridge");
  Number(json, "port", &status->port);
  if (status->version.empty() && !json.contains("port")) {
    *error = "the body tells neither the bridge's version nor its port";
    return false;
  }
  if (const Json* supervisor = Member(json, "supervisor")) {
    status->hasSupervisor = true;
    Number(*supervisor, "pid", &status->supervisorPid);
    Number(*supervisor, "started", &status->supervisorStarted);
    Number(*supervisor, "restarts", &status->restarts);
    Number(*supervisor, "backoffMs", &status->backoffMs);
    if (const Json* lastEnd = Member(*supervisor, "lastEnd")) {
      status->lastEnd.present = true;
      status->lastEnd.reason = Text(*lastEnd, "reason");
      status->lastEnd.code = Text(*lastEnd, "code");
      Number(*lastEnd, "at", &status->lastEnd.at);
      status->lastEnd.dump = Text(*lastEnd, "dump");
    }
  }
  if (const Json* worker = Member(json, "worker")) {
    status->hasWorker = true;
    Number(*worker, "pid", &status->workerPid);
    Number(*worker, "started", &status->workerStarted);
    status->plugin = host::Utf8ToWide(Text(*worker, "plugin"));
    status->pluginVersion = Text(*worker, "pluginVersion");
    Number(*worker, "instances", &status->instances);
  }
  return true;
}

StatusAnswer QueryBridgeStatus(uint16_t port, unsigned timeLimitMs) {
  StatusAnswer answer;
  Winsock winsock;
  if (!winsock.Started()) {
    answer.detail = "Winsock did not start";
    return answer;
  }
  const int64_t deadline = NowMs() + timeLimitMs;
  Socket s;
  if (s.Get() == INVALID_SOCKET) {
    answer.detail = "no socket";
    return answer;
  }
  u_long nonBlocking = 1;
  ioctlsocket(s.Get(), FIONBIO, &nonBlocking);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    answer.detail = "the connection was refused";
    return answer;
  }
  if (!Ready(s.Get(), true, deadline)) {
    answer.detail = "the connection was refused";
    return answer;
  }
  answer.outcome = StatusOutcome::kNoAnswer;
  const std::string request = "GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1:" +
                              std::to_string(port) +
                              "\r\nAccept: application/json\r\nConnection: close\r\n\r\n";
  size_t sent = 0;
  while (sent < request.size()) {
    const int n = send(s.Get(), request.data() + sent, static_cast<int>(request.size() - sent), 0);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (WSAGetLastError() != WSAEWOULDBLOCK || !Ready(s.Get(), true, deadline)) {
      answer.detail = "the request could not be sent";
      return answer;
    }
  }
  std::string bytes;
  HttpAnswer http;
  bool closed = false;
  while (!WholeAnswer(bytes, closed, &http)) {
    if (closed || bytes.size() > kMaxAnswerBytes) {
      answer.detail = bytes.empty() ? "the connection was closed without an answer"
                                    : "the answer was cut short";
      return answer;
    }
    if (!Ready(s.Get(), false, deadline)) {
      answer.detail = "no answer within " + std::to_string(timeLimitMs / 1000) + " s";
      return answer;
    }
    char buffer[4096];
    const int n = recv(s.Get(), buffer, sizeof buffer, 0);
    if (n > 0)
      bytes.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
      closed = true;
  }
  answer.httpStatus = http.status;
  answer.outcome = StatusOutcome::kOtherAnswer;
  if (http.status != 200) {
    answer.detail = "HTTP status " + std::to_string(http.status);
    return answer;
  }
  std::string error;
  if (!ParseBridgeStatus(http.body, &answer.status, &error)) {
    answer.detail = error;
    return answer;
  }
  answer.outcome = StatusOutcome::kAnswered;
  return answer;
}

std::string LocalTimeOfMs(int64_t ms) {
  const uint64_t ticks = static_cast<uint64_t>(ms) * 10000 + 116444736000000000ull;
  FILETIME utc = {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME universal, local;
  if (ms <= 0 || !FileTimeToSystemTime(&utc, &universal) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
    return "an unknown time";
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth,
                local.wDay, local.wHour, local.wMinute, local.wSecond);
  return text;
}

}  // namespace doctor
