// The doctor's child process: npvistrel-console --doctor-device-checks
// --plugin PATH --origin URL runs the device checks (DeviceChecks.h) and
// writes each step and finding on its standard output (ChildLines.h) as it
// goes. It never waits for a debugger or an error box: a crash is written
// as a line of its own, with the step it happened in, and the process ends
// with the exception's code.
#pragma once

#include <string>

namespace doctor {

extern const wchar_t kDeviceChecksArgument[];  // --doctor-device-checks

// The child's whole work; its exit code (0 when every check ran).
int RunDeviceChecksAsChild(const std::wstring& pluginPath, const std::string& pageAddress);

}  // namespace doctor
