// The device, through the plug-in as a page would reach it: InitDevice,
// GetDeviceCount, GetVersion and ReleaseDevice on the plug-in's scriptable
// object.
#pragma once

#include <string>
#include <vector>

#include "tools/console/PluginSession.h"
#include "tools/doctor/Finding.h"

namespace doctor {

// Loads the plug-in at pluginPath on a page at pageAddress, as the console
// does, runs the calls and unloads it.
void CheckDevice(const std::wstring& pluginPath, const std::string& pageAddress,
                 std::vector<Finding>& findings);

// The same calls on a plug-in a console session already holds (its page's
// instance); it stays loaded. ReleaseDevice releases the camera for the
// session too.
void CheckDeviceWith(console::PluginSession& session, const std::string& pageAddress,
                     std::vector<Finding>& findings);

}  // namespace doctor
