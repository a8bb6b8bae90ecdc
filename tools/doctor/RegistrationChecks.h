// Registration: every Software\MozillaPlugins entry for the plug-in's MIME
// type in the places of the registry, which one a browser would use, and
// whether the entries name the right, existing DLL.
#pragma once

#include <string>
#include <vector>

#include "tools/doctor/Finding.h"
#include "tools/doctor/RegistryPlaces.h"

namespace doctor {

extern const char kMimeType[];  // "application/Halvane"

struct RegistrationEntry {
  std::string place;  // the place's name
  bool readBy32BitBrowsers = true;
  std::wstring id;           // "@npvistrel.example/npVistrel"
  std::wstring path;         // its Path ("" when missing)
  std::wstring description;  // its Description
  std::string keyName;       // the whole key, for the report
};

struct RegistrationOutcome {
  std::vector<RegistrationEntry> entries;
  // The entry a 32-bit browser would take: the first with an existing Path,
  // HKCU before HKLM. -1 when there is none.
  int inUse = -1;
};

RegistrationOutcome CheckRegistration(const std::vector<RegistryPlace>& places,
                                      std::vector<Finding>& findings);

}  // namespace doctor
