/*
 * Builds the open frame's JSON; invalid UTF-8 in the origin becomes U+FFFD instead of throwing.
 */
#include "relay/OpenFrame.h"

#include <nlohmann/json.hpp>

namespace relay {

std::string OpenFramePayload(const std::string& origin) {
  nlohmann::json payload = nlohmann::json::object();
  payload["origin"] = origin;
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace relay
