// How the part holding the plug-in tells its supervisor that it is ending
// after a fault, so that the supervisor starts the next part at once and
// writes the minidump of this one from outside (dbghelp's
// MiniDumpWriteDump of another process: a dump takes seconds under Wine,
// and a process that crashed is no place to write it), then ends it.
// A block of shared memory and an event, both inherited, one pair a part.
#pragma once

#include <windows.h>

#include <cstdint>

namespace bridge {

struct FaultRecord {
  volatile LONG reported;  // 1 once the rest is filled in
  DWORD exitCode;          // the exception's code, or kWorkerHung, ...
  DWORD threadId;          // the thread of `exception`
  uint64_t exception;      // EXCEPTION_POINTERS* in the part's memory, or 0 (a hang: all threads)
};

// In the supervisor: a pair for the next part to inherit.
class FaultChannel {
 public:
  FaultChannel();
  ~FaultChannel();
  FaultChannel(const FaultChannel&) = delete;
  FaultChannel& operator=(const FaultChannel&) = delete;
  bool Ready() const { return record_ != nullptr && event_ != nullptr; }
  uintptr_t BlockHandle() const { return reinterpret_cast<uintptr_t>(mapping_); }
  uintptr_t EventHandle() const { return reinterpret_cast<uintptr_t>(event_); }
  HANDLE Event() const { return event_; }
  const FaultRecord* Record() const { return record_; }

 private:
  HANDLE mapping_ = nullptr;
  HANDLE event_ = nullptr;
  FaultRecord* record_ = nullptr;
};

// In the part: reports the fault. false when there is no channel (the
// part then ends itself).
bool ReportFault(uintptr_t block, uintptr_t event, DWORD exitCode, DWORD threadId, EXCEPTION_POINTERS* exception);

}  // namespace bridge
