// Origins as the site lock compares them.
#include <gtest/gtest.h>

#include "policy/Origin.h"

namespace {

using policy::IsLocalPageOrigin;
using policy::NormaliseOrigin;
using policy::OriginEntryMatches;
using policy::OriginOfAddress;

// Checks how addresses are reduced to a comparable origin, and the decisions then made on that
// form: whether an allowed-list entry covers it, and whether it counts as a page of the PC itself.
// Normalising comes first, since the later checks take an origin already in that form. An empty
// string stands for "no usable origin", and must neither match an entry nor count as local.
TEST(Origin, Normalised) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://counter.bank.example", "https://counter.bank.example"},
      {"HTTPS://Counter.Bank.EXAMPLE", "https://counter.bank.example"},
      {"https://counter.bank.example:443", "https://counter.bank.example"},
      {"http://counter.bank.example:80/", "http://counter.bank.example"},
      {"https://counter.bank.example:8443", "https://counter.bank.example:8443"},
      {"https://counter.bank.example:08443", "https://counter.bank.example:8443"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://[::1]:80", "http://[::1]"},
      {" https://a.example ", "https://a.example"},
      {"file://", "file://"},
      {"file:///C:/pages/x.html", "file://"},
      {"null", ""},
      {"", ""},
      {"https://", ""},
      {"https://a.example:0", ""},
      {"https://a.example:65536", ""},
      {"https://a.example:12x", ""},
      {"https://user@a.example", ""},
      {"https://a.example/path", ""},
      {"https://a..example", ""},
      {"https://a exam.ple", ""},
      {"https://*.bank.example", ""},
      {"chrome-extension://abcdef", ""},
      {"data:text/html,x", ""},
      {"javascript:alert(1)", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseOrigin(c.first), c.second) << c.first;
  // Unlike NormaliseOrigin, this takes a full page address and cuts off path, query and fragment
  // before normalising.
  EXPECT_EQ(OriginOfAddress("https://Counter.bank.example:443/q?x#y"), "https://counter.bank.example");
  EXPECT_EQ(OriginOfAddress("file:///C:/x.html"), "file://");
  EXPECT_EQ(OriginOfAddress("about:blank"), "");
}

// An entry may be written loosely, but scheme and port must agree once defaults are applied. "*."
// stands for one or more leading labels: it covers a.bank.example and a.b.bank.example, not
// bank.example itself, nor evilbank.example, which lacks the dot. A star anywhere else, or alone,
// matches nothing.
TEST(Origin, EntriesOfTheAllowedList) {
  struct Case {
    const char* entry;
    const char* origin;  // normalised
    bool matches;
  } cases[] = {
      {"https://counter.bank.example", "https://counter.bank.example", true},
      {"HTTPS://COUNTER.bank.example:443/", "https://counter.bank.example", true},
      {"https://counter.bank.example", "http://counter.bank.example", false},
      {"http://counter.bank.example", "http://counter.bank.example", true},
      {"https://counter.bank.example", "https://counter.bank.example:8443", false},
      {"https://counter.bank.example:8443", "https://counter.bank.example:8443", true},
      {"https://counter.bank.example", "https://evil-counter.bank.example", false},
      {"https://counter.bank.example", "https://counter.bank.example.evil", false},
      {"https://*.bank.example", "https://a.bank.example", true},
      {"https://*.bank.example", "https://a.b.bank.example", true},
      {"https://*.bank.example", "https://bank.example", false},
      {"https://*.bank.example", "https://evilbank.example", false},
      {"https://*.bank.example", "http://a.bank.example", false},
      {"https://*.bank.example", "https://a.bank.example:8443", false},
      {"https://*.bank.example:8443", "https://a.bank.example:8443", true},
      {"https://*.bank.example", "https://a.bank.example.evil", false},
      {"https://a.*.example", "https://a.b.example", false},
      {"*", "https://a.example", false},
      {"https://counter.bank.example", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OriginEntryMatches(c.entry, c.origin), c.matches) << c.entry << " / " << c.origin;
}

TEST(Origin, PagesOfThePcItself) {
  // Each address is normalised first, as IsLocalPageOrigin expects; the port plays no part in the
  // answer.
  for (const char* local : {"file://", "http://localhost", "https://localhost:8443",
                            "http://127.0.0.1:5000", "http://[::1]", "https://[::1]:3000"})
    EXPECT_TRUE(IsLocalPageOrigin(NormaliseOrigin(local))) << local;
  for (const char* remote : {"http://localhost.evil.example", "http://127.0.0.2",
                             "ws://localhost", "ftp://127.0.0.1", "http://10.0.0.1", ""})
    EXPECT_FALSE(IsLocalPageOrigin(NormaliseOrigin(remote))) << remote;
}

}  // namespace
