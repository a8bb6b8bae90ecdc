// What the running bridge says about itself, judged: the plug-in its worker
// loaded against the registered one, the worker's restarts and how it last
// ended (with its crash dump), a back-off before a restart.
#pragma once

#include <string>

#include "tools/doctor/BridgeStatus.h"
#include "tools/doctor/Finding.h"

namespace doctor {

// The plug-in the bridge should have loaded: the registered one (or, with
// no registration, the one examined), and how it was found.
struct ExpectedPlugin {
  std::wstring path;
  std::string how;  // "the registered one", ...
};

// answer: of the bridge that runs on the port looked at. One that gave no
// answer at all adds nothing here: the running check tells of it.
void JudgeBridgeStatus(const StatusAnswer& answer, const ExpectedPlugin& expected,
                       FindingList& findings);

// Whether two paths name one file: compared whole (GetFullPathName, long
// names, either separator), without regard to case.
bool SamePath(const std::wstring& a, const std::wstring& b);

}  // namespace doctor
