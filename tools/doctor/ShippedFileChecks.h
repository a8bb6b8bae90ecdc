// The installed files against npVistrel.sha256 beside the plug-in, the
// SHA-256 of each file as the package shipped it (signed or not), written
// when the package is built and installed by both installers: a file that
// differs or is missing is named.
#pragma once

#include <string>
#include <vector>

#include "tools/doctor/Finding.h"

namespace doctor {

extern const wchar_t kShippedHashesFile[];  // npVistrel.sha256

void CheckShippedFiles(const std::wstring& folder, std::vector<Finding>& findings);

}  // namespace doctor
