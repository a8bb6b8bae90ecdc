// Where the operation log lives and how it starts.
#pragma once

#include <memory>
#include <string>

#include "log/Scribe.h"

// The log folder, in the active ANSI code page: "npVistrelLog" under the
// user's profile folder, or the profile folder itself when that cannot be
// made sure of. Without a USERPROFILE the temporary folder takes its place.
std::string OperationLogFolder();

// Creates the writer on first use (an existing writer stays, with its
// folder) and starts it. A writer that cannot be had leaves the log off.
void StartOperationLog(std::unique_ptr<CScribe>& writer);
