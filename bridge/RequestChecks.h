// The checks every connection and request passes before anything else: the
// Host header names the bridge on the loopback interface (a page that
// rebinds its own name to 127.0.0.1 still sends its own name), and the
// Origin is there and allowed by the site-lock policy.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/net/Backend.h"

namespace bridge {

// `origin` is null when the request had no Origin header.
RequestVerdict CheckRequest(const std::string& host, const std::string* origin, uint16_t port);

// The origin alone, for a connection that has no Host (the pipe).
RequestVerdict CheckOrigin(const std::string& origin);

// "127.0.0.1:47815", "localhost:47815" (any case), "[::1]:47815".
bool IsBridgeHost(const std::string& host, uint16_t port);

}  // namespace bridge
