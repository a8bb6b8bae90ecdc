// What each int operation answers: a standing result, and results queued for
// its next calls that take precedence, one per call, in order.
#pragma once

#include <array>
#include <deque>

#include "simulator/Operations.h"

class OperationResults {
 public:
  OperationResults() { Reset(); }

  // Every operation answers 1 (Qel_GetDeviceCount: one device), nothing queued.
  void Reset();
  void SetStanding(QelOperation operation, int result);
  // Appended behind results queued earlier.
  void Queue(QelOperation operation, const int* results, int count);
  // The result of one call: the first queued one, consumed, else the standing one.
  int Take(QelOperation operation);

 private:
  struct Results {
    int standing = 1;
    std::deque<int> queued;
  };
  std::array<Results, kQelOperationCount> results_;
};
