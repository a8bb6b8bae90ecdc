#include "bridge/BridgeArguments.h"

#include "host/TextUtf8.h"

namespace bridge {
namespace {

// A whole number from low to high, or false.
bool ParseNumber(const std::wstring& text, unsigned long low, unsigned long high, unsigned long* value) {
  const bool digits = !text.empty() && text.size() <= 5 &&
                      text.find_first_not_of(L"0123456789") == std::wstring::npos;
  *value = digits ? std::wcstoul(text.c_str(), nullptr, 10) : 0;
  return *value >= low && *value <= high;
}

}  // namespace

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
        if (!ParseNumber(value, 1, policy::kLargestMaxInstances, &number)) {
          *error = "--max-instances needs a number from 1 to " + std::to_string(policy::kLargestMaxInstances) +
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
