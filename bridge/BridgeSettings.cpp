#include "bridge/BridgeSettings.h"

#include <windows.h>

#include "host/TextUtf8.h"
#include "policy/SiteLock.h"

namespace bridge {

const wchar_t kBridgePortValue[] = L"BridgePort";
const wchar_t kBridgeMaxInstancesValue[] = L"BridgeMaxInstances";

namespace {

// A REG_DWORD from low to high of the first npVistrel key that exists, else
// `fallback`.
DWORD ReadRegistryNumber(const wchar_t* name, DWORD low, DWORD high, DWORD fallback) {
  // The same keys, in the same order, as the site-lock policy's.
  const struct {
    HKEY hive;
    const wchar_t* path;
  } keys[] = {{HKEY_LOCAL_MACHINE, policy::kGroupPolicyKey},
              {HKEY_LOCAL_MACHINE, policy::kSettingsKey},
              {HKEY_CURRENT_USER, policy::kSettingsKey}};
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

// A whole number from low to high, or false.
bool ParseNumber(const std::wstring& text, unsigned long low, unsigned long high, unsigned long* value) {
  const bool digits = !text.empty() && text.size() <= 5 &&
                      text.find_first_not_of(L"0123456789") == std::wstring::npos;
  *value = digits ? std::wcstoul(text.c_str(), nullptr, 10) : 0;
  return *value >= low && *value <= high;
}

}  // namespace

uint16_t ReadRegistryPort() {
  return static_cast<uint16_t>(ReadRegistryNumber(kBridgePortValue, 1, 65535, kDefaultPort));
}

unsigned ReadRegistryMaxInstances() {
  return ReadRegistryNumber(kBridgeMaxInstancesValue, 1, kLargestMaxInstances, kDefaultMaxInstances);
}

bool ParseBridgeArguments(const std::vector<std::wstring>& args, const BridgeOptions& defaults,
                          BridgeOptions* options, std::string* error) {
  *options = defaults;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    if (a == L"--help" || a == L"-h" || a == L"/?") {
      options->showUsage = true;
    } else if (a == L"--port" || a == L"--plugin" || a == L"--max-instances") {
      if (i + 1 >= args.size()) {
        *error = host::WideToUtf8(a) + " needs a value";
        return false;
      }
      const std::wstring& value = args[++i];
      unsigned long number = 0;
      if (a == L"--plugin") {
        options->pluginPath = value;
      } else if (a == L"--port") {
        if (!ParseNumber(value, 1, 65535, &number)) {
          *error = "--port needs a port number from 1 to 65535, not \"" + host::WideToUtf8(value) + "\"";
          return false;
        }
        options->port = static_cast<uint16_t>(number);
      } else {
        if (!ParseNumber(value, 1, kLargestMaxInstances, &number)) {
          *error = "--max-instances needs a number from 1 to " + std::to_string(kLargestMaxInstances) +
                   ", not \"" + host::WideToUtf8(value) + "\"";
          return false;
        }
        options->maxInstances = static_cast<unsigned>(number);
      }
    } else {
      *error = "unknown argument \"" + host::WideToUtf8(a) + "\"";
      return false;
    }
  }
  return true;
}

std::string BridgeUsageText() {
  return "usage: npvistrel-bridge [--port N] [--max-instances N] [--plugin PATH]\n"
         "  --port N           listen on port N of 127.0.0.1 and [::1] (default 47815, or the\n"
         "                     registry value BridgePort)\n"
         "  --max-instances N  serve at most N pages at once, 1 to 64 (default 8, or the\n"
         "                     registry value BridgeMaxInstances)\n"
         "  --plugin PATH      the plug-in to load (default: npVistrel.dll beside the program)\n";
}

}  // namespace bridge
