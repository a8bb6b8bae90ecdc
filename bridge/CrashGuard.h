// The last act of the bridge's part that holds the plug-in when something
// in it crashes (the camera SDK, most likely): a minidump, one line in the
// bridge's log naming it, the calls in flight told, and the process ended
// with the exception's code, for the supervising process to see and start
// it again. A hang ends the same way (see CallWatch).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace bridge {

class BridgeLog;

struct CrashGuardSetup {
  BridgeLog* log = nullptr;
  std::wstring logFolder;
  // Tells every call in flight why it will get no answer; from the thread
  // that crashed or saw the hang, while the network thread still runs.
  std::function<void(const std::string& why)> failCallsInFlight;
};

// For the rest of the process's life: unhandled exceptions (of any thread)
// and std::terminate end it through EndAfterFault.
void InstallCrashGuard(CrashGuardSetup setup);

// Writes the dump (with `exception` when given, of `threadId`), logs
// `what` with the dump's path, fails the calls in flight with
// `pageMessage`, gives the network a moment to send those answers, and
// ends the process with `exitCode`. Only the first fault of the process
// does this; a second waits for the first to end it.
[[noreturn]] void EndAfterFault(const std::string& what, const std::string& pageMessage, DWORD exitCode,
                                EXCEPTION_POINTERS* exception, DWORD threadId);

}  // namespace bridge
