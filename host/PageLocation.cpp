#include "host/PageLocation.h"

#include <cctype>

namespace host {

PageAddress ParsePageAddress(const std::string& href) {
  PageAddress address;
  address.href = href;
  address.origin = "null";
  const size_t colon = href.find(':');
  if (colon == std::string::npos || colon == 0) return address;
  std::string scheme = href.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  address.protocol = scheme + ":";
  if (scheme == "file") {
    address.origin = "file://";
    return address;
  }
  if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "ws" &&
      scheme != "wss")
    return address;
  if (href.compare(colon + 1, 2, "//") != 0) return address;
  const size_t start = colon + 3;
  const size_t end = href.find_first_of("/?#", start);
  std::string authority = href.substr(start, end == std::string::npos ? std::string::npos
                                                                      : end - start);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  if (authority.empty()) return address;
  address.host = authority;
  address.origin = scheme + "://" + authority;
  return address;
}

}  // namespace host
