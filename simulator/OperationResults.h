// The results forced on the int operations: a standing result, and results
// queued for the next calls that take precedence, one per call, in order.
// An operation with neither works its answer out.
#pragma once

#include <array>
#include <deque>

#include "simulator/Operations.h"

// What one call is to answer before it does anything.
struct ForcedResult {
  bool forced = false;  // false: the call works its answer out
  int value = 0;
  int code = 0;  // a failure's error code, 0 for none (a scenario's failures carry one)
};

class OperationResults {
 public:
  OperationResults() { Reset(); }

  // Nothing forced, nothing queued.
  void Reset();
  void SetStanding(QelOperation operation, const ForcedResult& result);
  // Appended behind results queued earlier.
  void Queue(QelOperation operation, const ForcedResult& result);
  // The result of one call: the first queued one, consumed, else the standing one.
  ForcedResult Take(QelOperation operation);

 private:
  struct Results {
    ForcedResult standing;
    std::deque<ForcedResult> queued;
  };
  std::array<Results, kQelOperationCount> results_;
};
