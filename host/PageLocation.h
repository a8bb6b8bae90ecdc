// A page's address as its script sees it: window.location's parts and the
// page's origin, taken apart the way a browser does for the common schemes.
#pragma once

#include <string>

namespace host {

struct PageAddress {
  std::string href;      // as given
  std::string protocol;  // "https:" (scheme lower-cased, with its colon)
  std::string host;      // "counter.bank.example:8443" (as written, no user info)
  // What the browser reports as the document's origin: "scheme://host" for
  // the network schemes, "file://" for a file page, "null" for any other.
  std::string origin;
};

PageAddress ParsePageAddress(const std::string& href);

}  // namespace host
