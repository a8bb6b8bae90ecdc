#include "bridge/CrashGuard.h"

#include <cstdio>
#include <exception>

#include "bridge/BridgeLog.h"
#include "bridge/FaultReport.h"
#include "bridge/ExitCodes.h"
#include "host/ExceptionNames.h"
#include "host/TextUtf8.h"

namespace bridge {
namespace {

CrashGuardSetup guard;
std::function<void()> stopConnections;
volatile LONG ending = 0;

// How long the supervisor may take to dump and end the part.
constexpr DWORD kSupervisorMilliseconds = 60000;

// How long the network may take to send the answers of the calls in flight
// before the process goes: they are small and the socket is local.
constexpr DWORD kAnswersMilliseconds = 300;

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  char where[32];
  std::snprintf(where, sizeof where, "%p", exception->ExceptionRecord->ExceptionAddress);
  EndAfterFault("crashed: exception " + host::ExceptionText(code) + " at " + where +
                    " on thread " + std::to_string(GetCurrentThreadId()),
                "the camera's software crashed (exception " + host::HexCode(code) +
                    ") during this call: the bridge starts it again; connect again, then InitDevice and "
                    "StartDevice",
                code, exception, GetCurrentThreadId());
}

void OnTerminate() {
  EndAfterFault("ended by an uncaught C++ exception on thread " + std::to_string(GetCurrentThreadId()),
                "the bridge's part that holds the camera failed during this call: the bridge starts it "
                "again; connect again, then InitDevice and StartDevice",
                kWorkerUncaught, nullptr, GetCurrentThreadId());
}

}  // namespace

void SetConnectionStopper(std::function<void()> stop) { stopConnections = std::move(stop); }

void InstallCrashGuard(CrashGuardSetup setup) {
  guard = std::move(setup);
  // No dialog and no debugger: the supervisor is waiting to start a new part.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(OnUnhandledException);
  std::set_terminate(OnTerminate);
}

void EndAfterFault(const std::string& what, const std::string& pageMessage, DWORD exitCode,
                   EXCEPTION_POINTERS* exception, DWORD threadId) {
  if (InterlockedExchange(&ending, 1) != 0) {
    for (;;) Sleep(INFINITE);  // the first fault ends the process
  }
  if (guard.log != nullptr)
    guard.log->Write("the part holding the plug-in (process " + std::to_string(GetCurrentProcessId()) + ") " + what);
  if (stopConnections) stopConnections();  // the next part takes them
  if (guard.failCallsInFlight) {
    guard.failCallsInFlight(pageMessage);
    Sleep(kAnswersMilliseconds);
  }
  if (ReportFault(guard.faultBlock, guard.faultEvent, exitCode, threadId, exception)) Sleep(kSupervisorMilliseconds);
  TerminateProcess(GetCurrentProcess(), exitCode);
  for (;;) Sleep(INFINITE);
}

}  // namespace bridge
