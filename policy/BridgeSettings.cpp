#include "policy/BridgeSettings.h"

#include <windows.h>

#include "policy/SiteLock.h"

namespace policy {

const wchar_t kBridgePortValue[] = L"BridgePort";
const wchar_t kBridgeMaxInstancesValue[] = L"BridgeMaxInstances";
const wchar_t kBridgeCallTimeLimitValue[] = L"BridgeCallTimeLimit";

namespace {

// A REG_DWORD from low to high of the first npVistrel key that exists, else
// `fallback`.
DWORD ReadRegistryNumber(const wchar_t* name, DWORD low, DWORD high, DWORD fallback) {
  // The same keys, in the same order, as the site-lock policy's.
  const struct {
    HKEY hive;
    const wchar_t* path;
  } keys[] = {{HKEY_LOCAL_MACHINE, kGroupPolicyKey},
              {HKEY_LOCAL_MACHINE, kSettingsKey},
              {HKEY_CURRENT_USER, kSettingsKey}};
  for (const auto& k : keys) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(k.hive, k.path, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
      continue;
    // The first key that exists decides, whether or not it has the value.
    DWORD value = 0, type = 0, size = sizeof(value);
    const LONG status =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && type == REG_DWORD && value >= low && value <= high) return value;
    return fallback;
  }
  return fallback;
}

}  // namespace

uint16_t ReadBridgePort() {
  return static_cast<uint16_t>(ReadRegistryNumber(kBridgePortValue, 1, 65535, kDefaultBridgePort));
}

unsigned ReadBridgeMaxInstances() {
  return ReadRegistryNumber(kBridgeMaxInstancesValue, 1, kLargestMaxInstances, kDefaultMaxInstances);
}

unsigned ReadBridgeCallTimeLimitSeconds() {
  return ReadRegistryNumber(kBridgeCallTimeLimitValue, kShortestCallTimeLimitSeconds, kLongestCallTimeLimitSeconds,
                            kDefaultCallTimeLimitSeconds);
}

std::wstring BridgeMutexName(uint16_t port) { return L"Local\\npVistrelBridge." + std::to_wstring(port); }

}  // namespace policy
