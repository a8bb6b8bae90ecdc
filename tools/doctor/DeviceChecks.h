// The device, through the plug-in as a page would reach it: InitDevice,
// GetDeviceCount, GetVersion and ReleaseDevice on the plug-in's scriptable
// object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/console/PluginSession.h"
#include "tools/doctor/Finding.h"

namespace doctor {

// Told the name of each step before it begins: "load" (the plug-in and the
// DLLs beside it loaded, initialised and given their page and window), each
// method's name, "unload"; the names are plain ASCII.
using StepObserver = std::function<void(const char* step)>;

// Loads the plug-in at pluginPath on a page at pageAddress, as the console
// does, runs the calls and unloads it, in this process: a plug-in or SDK
// that crashes takes the process with it (IsolatedDeviceChecks.h runs this
// in a child process).
void CheckDevice(const std::wstring& pluginPath, const std::string& pageAddress,
                 std::vector<Finding>& findings, const StepObserver& onStep = nullptr);

// The same calls on a plug-in a console session already holds (its page's
// instance); it stays loaded. ReleaseDevice releases the camera for the
// session too.
void CheckDeviceWith(console::PluginSession& session, const std::string& pageAddress,
                     std::vector<Finding>& findings);

}  // namespace doctor
