// The relay's registration as the extension's native messaging host, for
// each browser as that browser looks for it: the first key that names a
// manifest (HKCU, then HKLM's 32-bit view, then its 64-bit one), the
// manifest it names, and the relay that manifest starts.
#pragma once

#include <string>
#include <vector>

#include "tools/doctor/Finding.h"
#include "tools/doctor/RegistryPlaces.h"

namespace doctor {

extern const wchar_t kRelayProgram[];  // npvistrel-relay.exe

struct HostRegistrationOutcome {
  // The relay the first sound registration starts ("" when none does), and
  // which browser's registration that is.
  std::wstring relay;
  std::string browser;
};

HostRegistrationOutcome CheckHostRegistrations(const std::vector<RegistryPlace>& places,
                                               std::vector<Finding>& findings);

}  // namespace doctor
