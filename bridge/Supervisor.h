// The supervising process of the bridge, the one a user or the logon
// starts: it holds the port (HeldPort) and the tray icon, starts the part
// holding the plug-in (Worker) and starts it again when it ends without
// being asked to (a crash, a hang, killed): at once, and with a growing
// pause when it keeps ending, which the tray and the log then say.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/BridgeArguments.h"

namespace bridge {

// A part that ends this soon after its start did not get to serve: it
// counts towards the pause before the next start.
constexpr uint32_t kQuickEndMs = 5000;

// The pause before the next start after `quickEndsInARow` parts in a row
// ended within kQuickEndMs of their start (this one included): none for
// the first two, then 1, 2, 4, 8 and 16 s, then 30 s. A part that served
// longer starts the count again.
uint32_t RestartPauseMs(unsigned quickEndsInARow);

// "crash" (an exception's code), "hang" (kWorkerHung) or "ended" (any other).
std::string EndReason(uint32_t exitCode);

int RunSupervisor(const BridgeOptions& options);

}  // namespace bridge
