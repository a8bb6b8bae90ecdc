#include "policy/Origin.h"

#include <cctype>

namespace policy {

const char kFilePageOrigin[] = "file://";

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const char* DefaultPort(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return nullptr;
}

bool IsHostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// A host name, an IPv4 address or a bracketed IPv6 address, already lower
// case; the wildcard label only where allowed.
bool IsValidHost(const std::string& host, bool wildcardAllowed) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    for (size_t i = 1; i + 1 < host.size(); ++i) {
      const char c = host[i];
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    return true;
  }
  std::string rest = host;
  if (wildcardAllowed && rest.compare(0, 2, "*.") == 0) rest.erase(0, 2);
  if (rest.empty() || rest.front() == '.' || rest.find("..") != std::string::npos) return false;
  for (char c : rest)
    if (!IsHostCharacter(c)) return false;
  return true;
}

std::string Normalise(const std::string& text, bool wildcardAllowed) {
  std::string origin = text;
  while (!origin.empty() && std::isspace(static_cast<unsigned char>(origin.back())))
    origin.pop_back();
  size_t first = 0;
  while (first < origin.size() && std::isspace(static_cast<unsigned char>(origin[first]))) ++first;
  origin.erase(0, first);
  if (!origin.empty() && origin.back() == '/') origin.pop_back();

  const size_t colon = origin.find(':');
  if (colon == std::string::npos || colon == 0) return std::string();
  const std::string scheme = Lower(origin.substr(0, colon));
  if (scheme == "file") return kFilePageOrigin;
  const char* defaultPort = DefaultPort(scheme);
  if (defaultPort == nullptr || origin.compare(colon + 1, 2, "//") != 0) return std::string();
  std::string authority = Lower(origin.substr(colon + 3));
  if (authority.empty() || authority.find_first_of("/?#@\\ ") != std::string::npos)
    return std::string();

  std::string host = authority;
  std::string port;
  const size_t bracket = authority.rfind(']');
  const size_t portColon = authority.rfind(':');
  if (portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket)) {
    host = authority.substr(0, portColon);
    port = authority.substr(portColon + 1);
    if (port.empty() || port.size() > 5) return std::string();
    for (char c : port)
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::string();
    const long number = std::stol(port);
    if (number < 1 || number > 65535) return std::string();
    port = std::to_string(number);  // no leading zeros
    if (port == defaultPort) port.clear();
  }
  if (!IsValidHost(host, wildcardAllowed)) return std::string();
  return scheme + "://" + host + (port.empty() ? "" : ":" + port);
}

}  // namespace

std::string NormaliseOrigin(const std::string& origin) { return Normalise(origin, false); }

std::string OriginOfAddress(const std::string& href) {
  const size_t colon = href.find(':');
  if (colon == std::string::npos) return std::string();
  if (href.compare(colon + 1, 2, "//") != 0) return NormaliseOrigin(href.substr(0, colon + 1));
  const size_t end = href.find_first_of("/?#", colon + 3);
  return NormaliseOrigin(end == std::string::npos ? href : href.substr(0, end));
}

bool OriginEntryMatches(const std::string& entry, const std::string& origin) {
  if (origin.empty()) return false;
  const std::string pattern = Normalise(entry, true);
  if (pattern.empty()) return false;
  const size_t star = pattern.find("://*.");
  if (star == std::string::npos) return pattern == origin;
  // "https://*.bank.example:8443": the scheme, a subdomain, the same port.
  const std::string scheme = pattern.substr(0, star + 3);
  std::string domain = pattern.substr(star + 4);  // ".bank.example[:port]"
  if (origin.compare(0, scheme.size(), scheme) != 0) return false;
  const std::string authority = origin.substr(scheme.size());
  if (authority.size() <= domain.size()) return false;
  if (authority.compare(authority.size() - domain.size(), domain.size(), domain) != 0) {
    return false;
  }
  const std::string label = authority.substr(0, authority.size() - domain.size());
  return !label.empty() && label.find(':') == std::string::npos && label.front() != '[';
}

bool IsUsableOriginEntry(const std::string& entry) { return !Normalise(entry, true).empty(); }

bool IsLocalPageOrigin(const std::string& origin) {
  if (origin == kFilePageOrigin) return true;
  for (const char* scheme : {"http://", "https://"}) {
    const std::string prefix = scheme;
    if (origin.compare(0, prefix.size(), prefix) != 0) continue;
    std::string host = origin.substr(prefix.size());
    const size_t bracket = host.rfind(']');
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket))
      host.erase(colon);
    return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
  }
  return false;
}

}  // namespace policy
