// Faults a test arms on purpose, to see what survives a camera SDK that
// crashes or hangs: an operation's Nth call from now ends the process with
// an access violation, or never returns.
#pragma once

#include <array>

#include "simulator/Operations.h"

enum class FaultKind { kNone, kCrash, kHang };

class OperationFaults {
 public:
  OperationFaults() { Reset(); }

  void Reset();
  // call: 1 for the next call, 2 for the one after, ...; kNone disarms.
  void Arm(QelOperation operation, FaultKind kind, int call);
  // Counts one call of the operation: the fault that is due on it, or kNone.
  FaultKind Count(QelOperation operation);

 private:
  struct Armed {
    FaultKind kind = FaultKind::kNone;
    int callsLeft = 0;
  };
  std::array<Armed, kQelOperationCount> armed_;
};

// Does what `kind` says: an access violation (a write to a page that may
// not be touched), or a sleep without end. kNone returns.
void Misbehave(FaultKind kind);
