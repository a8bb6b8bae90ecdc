#include "bridge/RequestChecks.h"

#include <algorithm>
#include <cctype>

#include "bridge/OriginGate.h"

namespace bridge {

bool IsBridgeHost(const std::string& host, uint16_t port) {
  std::string lower = host;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string suffix = ":" + std::to_string(port);
  for (const char* name : {"127.0.0.1", "localhost", "[::1]"})
    if (lower == name + suffix) return true;
  return false;
}

RequestVerdict CheckRequest(const std::string& host, const std::string* origin, uint16_t port) {
  RequestVerdict verdict;
  if (!IsBridgeHost(host, port)) {
    verdict.reason = "the Host header \"" + host.substr(0, 200) +
                     "\" is not the bridge's loopback address and port";
    return verdict;
  }
  if (origin == nullptr) {
    verdict.reason = "the request has no Origin header";
    return verdict;
  }
  return CheckOrigin(*origin);
}

RequestVerdict CheckOrigin(const std::string& origin) {
  RequestVerdict verdict;
  switch (JudgeOrigin(origin)) {
    case OriginStanding::kAllowed:
      break;
    case OriginStanding::kAsk:
      verdict.ask = true;
      break;
    case OriginStanding::kRefused:
      verdict.reason = "the origin \"" + origin.substr(0, 200) +
                       "\" is not allowed by the site-lock policy (AllowedOrigins)";
      return verdict;
  }
  verdict.allowed = true;
  verdict.origin = NormaliseOrigin(origin);
  return verdict;
}

}  // namespace bridge
