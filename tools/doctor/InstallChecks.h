// The installers' records against each other and against the registration:
// which installer put npVistrel here; the setup program's all-users install
// over the MSI package's (either one's removal takes the other's files and
// keys); a per-machine install whose plug-in is registered only for the
// current user (the PC's other users have none).
#pragma once

#include <vector>

#include "tools/doctor/Finding.h"
#include "tools/doctor/RegistrationChecks.h"
#include "tools/doctor/RegistryPlaces.h"

namespace doctor {

void CheckInstall(const std::vector<RegistryPlace>& places, const RegistrationOutcome& registration,
                  std::vector<Finding>& findings);

}  // namespace doctor
