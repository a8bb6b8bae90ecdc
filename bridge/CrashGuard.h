// The last act of the bridge's part that holds the plug-in when something
// in it crashes (the camera SDK, most likely): one line in the bridge's
// log, the calls in flight told, no more connections taken, and the fault
// reported to the supervising process, which starts the next part, writes
// this one's minidump and ends it with the exception's code. A hang ends
// the same way (see CallWatch).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace bridge {

class BridgeLog;

struct CrashGuardSetup {
  BridgeLog* log = nullptr;
  // Tells every call in flight why it will get no answer; from the thread
  // that crashed or saw the hang, while the network thread still runs.
  std::function<void(const std::string& why)> failCallsInFlight;
  // The supervisor's channel for the fault (FaultReport.h); 0 for none.
  uintptr_t faultBlock = 0;
  uintptr_t faultEvent = 0;
};

// For the rest of the process's life: unhandled exceptions (of any thread)
// and std::terminate end it through EndAfterFault.
void InstallCrashGuard(CrashGuardSetup setup);
// What stops the part taking connections (its listening sockets closed).
void SetConnectionStopper(std::function<void()> stop);

// Logs `what`, fails the calls in flight with `pageMessage`, stops taking
// connections, gives the network a moment to send those answers, and
// reports the fault (`exitCode`; `exception` of `threadId`, or null for a
// hang) to the supervisor, which ends the process; without a supervisor
// it ends itself. Only the first fault of the process does this; a second
// waits for the first to end it.
[[noreturn]] void EndAfterFault(const std::string& what, const std::string& pageMessage, DWORD exitCode,
                                EXCEPTION_POINTERS* exception, DWORD threadId);

}  // namespace bridge
