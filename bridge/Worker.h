// The part of the bridge that holds the plug-in and the camera SDK: a
// process of its own, started by the supervising one with the port's
// listening sockets, which it serves. What crashes or hangs in here ends
// only this process (see CrashGuard, CallWatch); the supervisor starts
// another.
#pragma once

#include "bridge/BridgeArguments.h"

namespace bridge {

int RunWorker(const BridgeOptions& options);

}  // namespace bridge
