#include "simulator/OperationFaults.h"

#include <windows.h>

void OperationFaults::Reset() { armed_.fill(Armed{}); }

void OperationFaults::Arm(QelOperation operation, FaultKind kind, int call) {
  armed_[static_cast<int>(operation)] = Armed{kind, kind == FaultKind::kNone ? 0 : call};
}

FaultKind OperationFaults::Count(QelOperation operation) {
  Armed& armed = armed_[static_cast<int>(operation)];
  if (armed.kind == FaultKind::kNone || --armed.callsLeft > 0) return FaultKind::kNone;
  const FaultKind due = armed.kind;
  armed = Armed{};
  return due;
}

void Misbehave(FaultKind kind) {
  switch (kind) {
    case FaultKind::kNone:
      return;
    case FaultKind::kCrash: {
      // A real write to memory that may not be written, the access violation
      // of a faulty SDK. (Not through a null pointer: Wine may map page 0.)
      volatile int* target =
          static_cast<volatile int*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
      if (target == nullptr) RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
      *target = 1;
      return;
    }
    case FaultKind::kHang:
      for (;;) Sleep(INFINITE);
  }
}
