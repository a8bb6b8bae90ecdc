#include "tools/console/CommandLine.h"

#include "host/TextUtf8.h"

namespace console {

bool ParseCommandLine(const std::vector<std::wstring>& args, ConsoleOptions* options,
                      std::string* error) {
  *options = ConsoleOptions();
  bool haveScript = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    if (arg == L"--help" || arg == L"-h" || arg == L"/?") {
      options->showUsage = true;
    } else if (arg == L"--plugin") {
      if (i + 1 == args.size() || args[i + 1].empty()) {
        *error = "--plugin needs the path of the plug-in DLL";
        return false;
      }
      options->pluginPath = args[++i];
    } else if (arg == L"--origin") {
      if (i + 1 == args.size() || args[i + 1].empty()) {
        *error = "--origin needs the page's address, such as https://counter.bank.example";
        return false;
      }
      options->pageAddress = host::WideToUtf8(args[++i]);
    } else if (arg == L"--doctor") {
      options->doctor = true;
    } else if (arg == L"--no-device") {
      options->doctorDevice = false;
    } else if (arg == L"--port") {
      const std::wstring number = i + 1 < args.size() ? args[i + 1] : std::wstring();
      unsigned long port = 0;
      bool digits = !number.empty() && number.size() <= 5;
      for (const wchar_t c : number) {
        if (c < L'0' || c > L'9') {
          digits = false;
          break;
        }
        port = port * 10 + static_cast<unsigned long>(c - L'0');
      }
      if (!digits || port < 1 || port > 65535) {
        *error = "--port needs the bridge's port, a number from 1 to 65535";
        return false;
      }
      options->bridgePort = static_cast<uint16_t>(port);
      ++i;
    } else if (arg == L"--doctor-device-checks") {
      options->doctorDeviceChild = true;
    } else if (arg.size() > 1 && arg[0] == L'-' && arg != L"-") {
      *error = "unknown option " + host::WideToUtf8(arg);
      return false;
    } else if (haveScript) {
      *error = "one script at a time: " + host::WideToUtf8(arg) + " is one too many";
      return false;
    } else {
      haveScript = true;
      if (arg != L"-") options->scriptPath = arg;
    }
  }
  if (!options->doctorDevice && !options->doctor) {
    *error = "--no-device goes with --doctor";
    return false;
  }
  if (options->bridgePort != 0 && !options->doctor) {
    *error = "--port goes with --doctor";
    return false;
  }
  if (options->doctorDeviceChild && (options->pluginPath.empty() || haveScript)) {
    *error = "--doctor-device-checks needs --plugin and runs no script";
    return false;
  }
  if (options->doctor && haveScript) {
    *error = "--doctor runs no script";
    return false;
  }
  return true;
}

const char* UsageText() {
  return "usage: npvistrel-console [--plugin PATH] [--origin URL] [SCRIPT]\n"
         "       npvistrel-console --doctor [--no-device] [--plugin PATH] [--origin URL] [--port N]\n"
         "  Loads npVistrel.dll (the one beside this program, or PATH) as a browser does and\n"
         "  runs page statements on its scriptable object: those of the SCRIPT file (UTF-8),\n"
         "  or those typed or piped in on standard input (also with SCRIPT \"-\").\n"
         "  The page is a local one (http://localhost/) unless --origin gives its address,\n"
         "  whose origin the site lock then judges.\n"
         "  :help in a session lists the syntax and the console's commands.\n"
         "  Exit code: 0 when every line ran, 1 when a line could not be run or the\n"
         "  browser found a leak, 2 when the session could not start.\n"
         "  --doctor checks the installation instead (registration, files, operation log,\n"
         "  site lock, bridge, and the device through the plug-in unless --no-device),\n"
         "  prints one line per check and writes the report into the log folder; --port N\n"
         "  looks for the bridge on port N instead of BridgePort's or 47815.\n"
         "  Exit code: 0 when nothing is a fault, 1 when something is.";
}

}  // namespace console
