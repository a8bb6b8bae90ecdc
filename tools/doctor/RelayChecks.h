// Whether the relay reaches the bridge, as the extension's pages do: the
// relay started as a browser starts it, told of a page of this PC, and
// the page's hello; its answer says how far it got.
#pragma once

#include <string>
#include <vector>

#include "tools/doctor/Finding.h"

namespace doctor {

// The origin and hello the relay is given, as the extension sends them.
extern const char kRelayCheckOrigin[];  // http://localhost

// relay: the program to start; how: how it was chosen, for the report.
// pipe: the bridge's pipe to hand the relay (NPVISTREL_PIPE), "" for its
// own choice. The relay gets timeLimitMs to answer.
void CheckRelay(const std::wstring& relay, const std::string& how, const std::wstring& pipe,
                unsigned timeLimitMs, std::vector<Finding>& findings);

}  // namespace doctor
