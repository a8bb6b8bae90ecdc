// The operation log: its folder and whether it can be written, today's file
// and its size, and the last failure it recorded with the lines before it;
// the bridge's own log beside it.
#pragma once

#include <string>
#include <vector>

#include "tools/doctor/Finding.h"

namespace doctor {

// folder: where the plug-in writes (console::DefaultLogFolder()). Returns
// whether files can be written there (the report goes elsewhere if not).
bool CheckOperationLog(const std::wstring& folder, std::vector<Finding>& findings);

// Whether a log line's text (after the stamp) tells of a failure: an SDK
// code "(Error...)", a refused argument, path or page, an invalid value.
bool IsFailureLine(const std::string& utf8Line);

}  // namespace doctor
