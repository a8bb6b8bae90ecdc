// The bridge for current browsers: its program beside the plug-in, its
// port, whether it runs there (or on another port), what it says about
// itself, whether another program holds that port, and its start at logon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "policy/SiteLock.h"
#include "tools/doctor/BridgeStatusChecks.h"
#include "tools/doctor/Finding.h"
#include "tools/doctor/RegistryPlaces.h"

namespace doctor {

// policy: as the site-lock checks read it; its key also holds BridgePort.
// pluginFolder: the folder of the npVistrel.dll examined. givenPort: the
// port to look at instead of BridgePort's (--port), 0 when none is given.
// expected: the plug-in a running bridge should have loaded.
void CheckBridge(const policy::SiteLockPolicy& policy, const std::wstring& pluginFolder,
                 const std::vector<RegistryPlace>& places, uint16_t givenPort,
                 const ExpectedPlugin& expected, std::vector<Finding>& findings);

// The programs the autostart entries (the Run value npVistrelBridge) start,
// each once, in the places' order.
std::vector<std::wstring> AutostartPrograms(const std::vector<RegistryPlace>& places);

}  // namespace doctor
