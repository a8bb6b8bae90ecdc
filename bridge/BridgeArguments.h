// The bridge's command line: --port N, --max-instances N and
// --call-time-limit S win over the registry's settings
// (policy/BridgeSettings.h), --plugin PATH over npVistrel.dll beside the
// program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "policy/BridgeSettings.h"

namespace bridge {

// How the part holding the plug-in was started by its supervising
// process: arguments of their own (--worker-...), not for people.
struct WorkerLink {
  bool isWorker = false;
  std::wstring sockets;         // the inherited listening sockets (FormatListeningSockets)
  uintptr_t supervisor = 0;     // an inherited handle of the supervising process
  uintptr_t stopEvent = 0;      // an inherited event: set, the part stops
  uintptr_t faultBlock = 0;     // the inherited channel for a fault (FaultReport.h)
  uintptr_t faultEvent = 0;
  uint64_t supervisorStarted = 0;  // ms since 1970
  unsigned restarts = 0;        // parts started before this one
  std::string lastEnd;          // how the part before ended ("crash", "hang", "ended"), or ""
  std::string lastEndCode;      // its exit code, "0xC0000005"
  uint64_t lastEndAt = 0;
  std::wstring lastEndDump;     // its minidump, or ""
};

struct BridgeOptions {
  uint16_t port = policy::kDefaultBridgePort;
  unsigned maxInstances = policy::kDefaultMaxInstances;
  std::wstring pluginPath;  // empty: beside the program
  std::wstring pipeName;    // empty: the user's own in this session (bridge/pipe/PipeName.h)
  unsigned callTimeLimitSeconds = policy::kDefaultCallTimeLimitSeconds;
  bool showUsage = false;
  WorkerLink worker;
};

// The arguments that start the part holding the plug-in with `options`
// (their port, page cap and plug-in) and `link`, quoted for a command line.
std::wstring WorkerCommandLine(const std::wstring& program, const BridgeOptions& options, const WorkerLink& link);

// The options from the program's arguments, over `defaults`. false with
// the reason in `error` for an argument it does not know.
bool ParseBridgeArguments(const std::vector<std::wstring>& args, const BridgeOptions& defaults,
                          BridgeOptions* options, std::string* error);
std::string BridgeUsageText();

}  // namespace bridge
