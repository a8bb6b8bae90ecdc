// The bridge's settings: the port (47815, or the registry value BridgePort
// of the first npVistrel key that exists, or --port N, which wins), the
// most pages served at once (8, or BridgeMaxInstances, or --max-instances
// N) and the plug-in it loads (npVistrel.dll beside the program, or
// --plugin PATH).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bridge {

constexpr uint16_t kDefaultPort = 47815;
// A counter has one device: a few pages at once are plenty.
constexpr unsigned kDefaultMaxInstances = 8;
constexpr unsigned kLargestMaxInstances = 64;

// The registry values, under the keys of ReadRegistryPort.
extern const wchar_t kBridgePortValue[];          // REG_DWORD
extern const wchar_t kBridgeMaxInstancesValue[];  // REG_DWORD

struct BridgeOptions {
  uint16_t port = kDefaultPort;
  unsigned maxInstances = kDefaultMaxInstances;
  std::wstring pluginPath;  // empty: beside the program
  bool showUsage = false;
};

// The port from the registry: BridgePort (REG_DWORD, 1 to 65535) of the
// first key that exists of HKLM\Software\Policies\npVistrel,
// HKLM\Software\npVistrel and HKCU\Software\npVistrel (32-bit view). A
// missing or unusable value gives the default.
uint16_t ReadRegistryPort();
// BridgeMaxInstances (1 to 64) of the same key, else the default.
unsigned ReadRegistryMaxInstances();

// The options from the program's arguments, over `defaults`. false with
// the reason in `error` for an argument it does not know.
bool ParseBridgeArguments(const std::vector<std::wstring>& args, const BridgeOptions& defaults,
                          BridgeOptions* options, std::string* error);
std::string BridgeUsageText();

}  // namespace bridge
