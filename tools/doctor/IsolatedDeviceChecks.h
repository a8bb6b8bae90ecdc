// The device checks run in a child process (DeviceChild.h), so that a
// plug-in or camera SDK that crashes or hangs while it loads or answers
// becomes a finding instead of the end of the doctor.
#pragma once

#include <string>
#include <vector>

#include "tools/doctor/Finding.h"

namespace doctor {

// program: npvistrel-console.exe, which has the child's hidden argument.
// A child still running after timeLimitMs is ended, and that is a fault.
void CheckDeviceInChild(const std::wstring& program, const std::wstring& pluginPath,
                        const std::string& pageAddress, unsigned timeLimitMs,
                        std::vector<Finding>& findings);

}  // namespace doctor
