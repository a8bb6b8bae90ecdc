#include "bridge/CrashGuard.h"

#include <cstdio>
#include <exception>

#include "bridge/BridgeLog.h"
#include "bridge/CrashReports.h"
#include "bridge/ExitCodes.h"
#include "host/TextUtf8.h"

namespace bridge {
namespace {

CrashGuardSetup guard;
volatile LONG ending = 0;

// How long the network may take to send the answers of the calls in flight
// before the process goes: they are small and the socket is local.
constexpr DWORD kAnswersMilliseconds = 300;

std::string Hex(DWORD code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  const std::string name = ExceptionName(code);
  char where[32];
  std::snprintf(where, sizeof where, "%p", exception->ExceptionRecord->ExceptionAddress);
  EndAfterFault("crashed: exception " + Hex(code) + (name.empty() ? "" : " (" + name + ")") + " at " + where +
                    " on thread " + std::to_string(GetCurrentThreadId()),
                "the camera's software crashed (exception " + Hex(code) +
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

void InstallCrashGuard(CrashGuardSetup setup) {
  guard = std::move(setup);
  // No dialog and no debugger: the supervisor is waiting to start a new part.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(OnUnhandledException);
  std::set_terminate(OnTerminate);
}

std::string ExceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "division by zero";
    case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
    case EXCEPTION_BREAKPOINT: return "breakpoint";
    case 0xC0000409: return "stack buffer overrun";
    case 0xC0000374: return "heap corruption";
    default: return "";
  }
}

void EndAfterFault(const std::string& what, const std::string& pageMessage, DWORD exitCode,
                   EXCEPTION_POINTERS* exception, DWORD threadId) {
  if (InterlockedExchange(&ending, 1) != 0) {
    for (;;) Sleep(INFINITE);  // the first fault ends the process
  }
  const std::wstring dump = WriteMinidump(guard.logFolder, exception, threadId);
  if (guard.log != nullptr) {
    guard.log->Write("the part holding the plug-in (process " + std::to_string(GetCurrentProcessId()) + ") " + what +
                     "; " + (dump.empty() ? std::string("no minidump could be written")
                                          : "minidump " + host::WideToUtf8(dump)));
  }
  if (guard.failCallsInFlight) {
    guard.failCallsInFlight(pageMessage);
    Sleep(kAnswersMilliseconds);
  }
  TerminateProcess(GetCurrentProcess(), exitCode);
  for (;;) Sleep(INFINITE);
}

}  // namespace bridge
