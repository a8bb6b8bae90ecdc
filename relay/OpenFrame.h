// The payload of the open frame that starts the relay's pipe connection.
// Pure.
#pragma once

#include <string>

namespace relay {

// {"origin":"..."}, written anew from the origin the extension gave, so
// that nothing else of its message reaches the bridge.
std::string OpenFramePayload(const std::string& origin);

}  // namespace relay
