// Which page origins may reach the bridge: the counter's site-lock policy,
// the plug-in's own (policy/), read from the registry at every judgement so
// that a change applies to the next connection as it does to the plug-in's
// next page.
#pragma once

#include <string>

namespace bridge {

enum class OriginStanding {
  kAllowed,  // listed, or a page of this PC where local pages are allowed
  kAsk,      // unlisted, but the policy lets the plug-in ask the user
  kRefused,  // unlisted, blocked, null, opaque or malformed
};

// "https://Counter.Bank.example:443" -> "https://counter.bank.example";
// "" for null, opaque and malformed origins.
std::string NormaliseOrigin(const std::string& origin);
OriginStanding JudgeOrigin(const std::string& origin);

}  // namespace bridge
