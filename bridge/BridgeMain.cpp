// npvistrel-bridge: the plug-in for current browsers. Loads npVistrel.dll as
// a browser does and serves pages on the loopback interface (see
// docs/bridge-protocol.md). Started by a user or the logon it supervises
// (Supervisor): it holds the port and starts a second process of itself,
// the part that holds the plug-in (Worker), again whenever that ends.
#include <windows.h>

#include <string>

#include "bridge/BridgeArguments.h"
#include "bridge/ExitCodes.h"
#include "bridge/Supervisor.h"
#include "bridge/UserNotice.h"
#include "bridge/Worker.h"
#include "host/ProgramPlace.h"
#include "policy/BridgeSettings.h"

namespace {

int Run() {
  bridge::BridgeOptions defaults;
  defaults.port = policy::ReadBridgePort();
  defaults.maxInstances = policy::ReadBridgeMaxInstances();
  defaults.callTimeLimitSeconds = policy::ReadBridgeCallTimeLimitSeconds();
  bridge::BridgeOptions options;
  std::string error;
  if (!bridge::ParseBridgeArguments(host::ProgramArguments(), defaults, &options, &error)) {
    bridge::Tell("npvistrel-bridge: " + error + "\n" + bridge::BridgeUsageText(), true);
    return bridge::kBadArguments;
  }
  if (options.showUsage) {
    bridge::Tell(bridge::BridgeUsageText(), false);
    return bridge::kStopped;
  }
  return options.worker.isWorker ? bridge::RunWorker(options) : bridge::RunSupervisor(options);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return Run(); }
