// The bridge's settings in the registry, read by the bridge and by the
// check-up: the port (BridgePort, default 47815), the most pages served at
// once (BridgeMaxInstances, default 8) and how long a call may take before
// the camera's software counts as hung (BridgeCallTimeLimit, seconds,
// default 30), of the first npVistrel key that
// exists, as the site lock's policy is read; and the name of the mutex by
// which a running bridge is found.
#pragma once

#include <cstdint>
#include <string>

namespace policy {

constexpr uint16_t kDefaultBridgePort = 47815;
// A counter has one device: a few pages at once are plenty.
constexpr unsigned kDefaultMaxInstances = 8;
constexpr unsigned kLargestMaxInstances = 64;
constexpr unsigned kDefaultCallTimeLimitSeconds = 30;
constexpr unsigned kShortestCallTimeLimitSeconds = 5;
constexpr unsigned kLongestCallTimeLimitSeconds = 600;

// The registry values, under the keys of ReadBridgePort.
extern const wchar_t kBridgePortValue[];          // REG_DWORD
extern const wchar_t kBridgeMaxInstancesValue[];  // REG_DWORD
extern const wchar_t kBridgeCallTimeLimitValue[]; // REG_DWORD

// BridgePort (REG_DWORD, 1 to 65535) of the first key that exists of
// HKLM\Software\Policies\npVistrel, HKLM\Software\npVistrel and
// HKCU\Software\npVistrel (32-bit view). A missing or unusable value gives
// the default.
uint16_t ReadBridgePort();
// BridgeMaxInstances (1 to 64) of the same key, else the default.
unsigned ReadBridgeMaxInstances();
// BridgeCallTimeLimit (5 to 600 seconds) of the same key, else the default.
unsigned ReadBridgeCallTimeLimitSeconds();

// "Local\npVistrelBridge.<port>": held by the bridge serving that port.
std::wstring BridgeMutexName(uint16_t port);

}  // namespace policy
