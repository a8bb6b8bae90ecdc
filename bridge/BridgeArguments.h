// The bridge's command line: --port N and --max-instances N win over the
// registry's settings (policy/BridgeSettings.h), --plugin PATH over
// npVistrel.dll beside the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "policy/BridgeSettings.h"

namespace bridge {

struct BridgeOptions {
  uint16_t port = policy::kDefaultBridgePort;
  unsigned maxInstances = policy::kDefaultMaxInstances;
  std::wstring pluginPath;  // empty: beside the program
  bool showUsage = false;
};

// The options from the program's arguments, over `defaults`. false with
// the reason in `error` for an argument it does not know.
bool ParseBridgeArguments(const std::vector<std::wstring>& args, const BridgeOptions& defaults,
                          BridgeOptions* options, std::string* error);
std::string BridgeUsageText();

}  // namespace bridge
