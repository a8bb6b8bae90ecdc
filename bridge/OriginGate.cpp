/*
 * Passes the bridge's origin questions to the policy code, normalising an origin before it is
 * judged and translating the verdict into the bridge's own enum, where whatever is neither allowed
 * nor to be asked about ends as refused.
 */
#include "bridge/OriginGate.h"

#include "policy/Origin.h"
#include "policy/SiteLock.h"

namespace bridge {

std::string NormaliseOrigin(const std::string& origin) { return policy::NormaliseOrigin(origin); }

OriginStanding JudgeOrigin(const std::string& origin) {
  switch (policy::JudgeOrigin(policy::ReadSiteLockPolicy(), policy::NormaliseOrigin(origin))) {
    case policy::OriginStanding::kAllowed:
      return OriginStanding::kAllowed;
    case policy::OriginStanding::kAsk:
      return OriginStanding::kAsk;  // the plug-in's dialog decides at the first device call
    case policy::OriginStanding::kRefused:
      break;
  }
  return OriginStanding::kRefused;
}

}  // namespace bridge
