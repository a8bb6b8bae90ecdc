// Web origins as the site lock compares them: scheme and host lower-cased,
// the scheme's default port dropped. Knows no NPAPI type.
#pragma once

#include <string>

namespace policy {

// The text a file page's origin is normalised to.
extern const char kFilePageOrigin[];  // "file://"

// "HTTPS://Counter.Bank.Example:443" gives "https://counter.bank.example".
// A trailing "/" is dropped. Gives "" for "null", an opaque origin, a scheme
// other than http, https, ws, wss and ftp, user information, a bad port or
// a malformed host; "file://" for a file page ("file:" and "file:///...").
std::string NormaliseOrigin(const std::string& origin);

// The origin of a page address ("https://host:8443/path?q" gives
// "https://host:8443"), normalised as above.
std::string OriginOfAddress(const std::string& href);

// Whether an entry of the allowed-origins list admits a normalised origin:
// an exact origin, or "scheme://*.domain[:port]" for the subdomains of
// domain (not domain itself). Entries are normalised as origins are.
bool OriginEntryMatches(const std::string& entry, const std::string& origin);

// Whether OriginEntryMatches can admit any origin with this entry.
bool IsUsableOriginEntry(const std::string& entry);

// A page of the PC itself: a file page, or http/https on localhost,
// 127.0.0.1 or [::1] at any port.
bool IsLocalPageOrigin(const std::string& origin);

}  // namespace policy
