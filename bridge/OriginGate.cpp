#include "bridge/OriginGate.h"

#include <algorithm>
#include <cctype>

namespace bridge {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsLocalHost(const std::string& host) {
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

}  // namespace

std::string NormaliseOrigin(const std::string& origin) {
  const size_t colon = origin.find("://");
  if (colon == std::string::npos) return std::string();
  const std::string scheme = Lower(origin.substr(0, colon));
  if (scheme != "http" && scheme != "https") return std::string();
  std::string rest = Lower(origin.substr(colon + 3));
  if (rest.empty() || rest.find_first_of("/?#@ \\") != std::string::npos) return std::string();
  std::string host = rest;
  std::string port;
  const size_t bracket = rest.rfind(']');
  const size_t portColon = rest.rfind(':');
  if (portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket)) {
    host = rest.substr(0, portColon);
    port = rest.substr(portColon + 1);
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(port) > 65535)
      return std::string();
    port = std::to_string(std::stoi(port));
    if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) port.clear();
  }
  if (host.empty()) return std::string();
  return scheme + "://" + host + (port.empty() ? "" : ":" + port);
}

OriginStanding JudgeOrigin(const std::string& origin) {
  const std::string normal = NormaliseOrigin(origin);
  if (normal.empty()) return OriginStanding::kRefused;
  std::string host = normal.substr(normal.find("://") + 3);
  const size_t bracket = host.rfind(']');
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket))
    host.resize(colon);
  // The policy's default: pages of this PC may use the device.
  return IsLocalHost(host) ? OriginStanding::kAllowed : OriginStanding::kRefused;
}

}  // namespace bridge
