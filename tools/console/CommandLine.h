// The console program's command line:
//   npvistrel-console [--plugin PATH] [--origin URL] [SCRIPT]
//   npvistrel-console --doctor [--no-device] [--plugin PATH] [--origin URL] [--port N]
// Without SCRIPT (or with "-") the lines come from standard input; without
// --plugin the npVistrel.dll beside the program is loaded; without --origin
// the page is a local one, http://localhost/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace console {

struct ConsoleOptions {
  std::wstring pluginPath;  // empty: the DLL beside the program
  std::wstring scriptPath;  // empty: standard input
  std::string pageAddress = "http://localhost/";  // the page's location (UTF-8)
  bool showUsage = false;
  bool doctor = false;        // the check-up instead of a session
  bool doctorDevice = true;   // --no-device: the check-up leaves the device alone
  uint16_t bridgePort = 0;    // --port: the bridge's port the check-up looks at
  // --doctor-device-checks, with --plugin: the check-up's child process,
  // which runs the checks that load the plug-in (tools/doctor/DeviceChild.h).
  bool doctorDeviceChild = false;
};

// `args` without the program's own name. false with the reason in `error`.
bool ParseCommandLine(const std::vector<std::wstring>& args, ConsoleOptions* options,
                      std::string* error);

const char* UsageText();

}  // namespace console
