// How npvistrel-bridge.exe ends, for whoever started it (a test, the
// installer, the supervising process for its part holding the plug-in).
#pragma once

#include <windows.h>

namespace bridge {

enum ExitCode : DWORD {
  kStopped = 0,
  kBadArguments = 2,
  kAlreadyRunning = 3,
  kCannotStart = 4,  // the port cannot be had, or the plug-in cannot be loaded
  // The part holding the plug-in was ended for a call past its limit.
  kWorkerHung = 0xE0564801,
  // It was ended by a C++ exception that nothing caught.
  kWorkerUncaught = 0xE0564802,
};

}  // namespace bridge
