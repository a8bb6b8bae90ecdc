// The site lock: the policy key in force, the allowed origins, local pages,
// the dialog, the allowed folders and network paths, and the answers users
// gave the dialog; a warning when no origin is listed.
#pragma once

#include <vector>

#include "policy/SiteLock.h"
#include "tools/doctor/Finding.h"

namespace doctor {

// Returns the policy it read, for the checks that use the same key.
policy::SiteLockPolicy CheckSiteLock(std::vector<Finding>& findings);

}  // namespace doctor
