// How long a piece of the window thread's work may run before the part of
// the bridge that holds the plug-in counts as hung: the same limit for
// every call (30 s, or BridgeCallTimeLimit), and for StartLivingRecognize
// its own time-out (milliseconds, up to 60 s) on top, since the camera may
// take that long.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/Protocol.h"

namespace bridge {

uint32_t CallLimitMs(const Request& request, uint32_t baseMs);
// "InitDevice of instance i3", "the hello of instance i3", ...
std::string DescribeRequest(const Request& request, const std::string& instance);

}  // namespace bridge
