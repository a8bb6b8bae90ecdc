#include "bridge/BridgeSettings.h"

#include <windows.h>

#include "host/TextUtf8.h"
#include "policy/SiteLock.h"

namespace bridge {

uint16_t ReadRegistryPort() {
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
    const LONG status = RegQueryValueExW(key, L"BridgePort", nullptr, &type,
                                         reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && type == REG_DWORD && value >= 1 && value <= 65535)
      return static_cast<uint16_t>(value);
    return kDefaultPort;
  }
  return kDefaultPort;
}

bool ParseBridgeArguments(const std::vector<std::wstring>& args, const BridgeOptions& defaults,
                          BridgeOptions* options, std::string* error) {
  *options = defaults;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    if (a == L"--help" || a == L"-h" || a == L"/?") {
      options->showUsage = true;
    } else if (a == L"--port" || a == L"--plugin") {
      if (i + 1 >= args.size()) {
        *error = host::WideToUtf8(a) + " needs a value";
        return false;
      }
      const std::wstring& value = args[++i];
      if (a == L"--plugin") {
        options->pluginPath = value;
        continue;
      }
      const bool digits = !value.empty() && value.size() <= 5 &&
                          value.find_first_not_of(L"0123456789") == std::wstring::npos;
      const unsigned long port = digits ? std::wcstoul(value.c_str(), nullptr, 10) : 0;
      if (port < 1 || port > 65535) {
        *error = "--port needs a port number from 1 to 65535, not \"" + host::WideToUtf8(value) + "\"";
        return false;
      }
      options->port = static_cast<uint16_t>(port);
    } else {
      *error = "unknown argument \"" + host::WideToUtf8(a) + "\"";
      return false;
    }
  }
  return true;
}

std::string BridgeUsageText() {
  return "usage: npvistrel-bridge [--port N] [--plugin PATH]\n"
         "  --port N       listen on port N of 127.0.0.1 and [::1] (default 47815, or the\n"
         "                 registry value BridgePort)\n"
         "  --plugin PATH  the plug-in to load (default: npVistrel.dll beside the program)\n";
}

}  // namespace bridge
