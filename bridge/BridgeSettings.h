// The bridge's settings: the port (47815, or the registry value BridgePort
// of the first npVistrel key that exists, or --port N, which wins) and the
// plug-in it loads (npVistrel.dll beside the program, or --plugin PATH).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bridge {

constexpr uint16_t kDefaultPort = 47815;

struct BridgeOptions {
  uint16_t port = kDefaultPort;
  std::wstring pluginPath;  // empty: beside the program
  bool showUsage = false;
};

// The port from the registry: BridgePort (REG_DWORD, 1 to 65535) of the
// first key that exists of HKLM\Software\Policies\npVistrel,
// HKLM\Software\npVistrel and HKCU\Software\npVistrel (32-bit view). A
// missing or unusable value gives the default.
uint16_t ReadRegistryPort();

// The options from the program's arguments, over `defaults`. false with
// the reason in `error` for an argument it does not know.
bool ParseBridgeArguments(const std::vector<std::wstring>& args, const BridgeOptions& defaults,
                          BridgeOptions* options, std::string* error);
std::string BridgeUsageText();

}  // namespace bridge
