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

// Writes one line (method name, full-width colon, message) into the log
// folder whether or not a page's log runs: for what a field engineer must
// see even before InitDevice, such as a page the plug-in cannot serve. The
// caller makes sure it is written once, not at every call.
void WriteOperationLogNotice(const std::wstring& methodName, const std::wstring& message);
