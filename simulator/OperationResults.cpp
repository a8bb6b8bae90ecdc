#include "simulator/OperationResults.h"

void OperationResults::Reset() { results_.fill(Results{}); }

void OperationResults::SetStanding(QelOperation operation, int result) {
  results_[static_cast<int>(operation)].standing = result;
}

void OperationResults::Queue(QelOperation operation, const int* results, int count) {
  std::deque<int>& queued = results_[static_cast<int>(operation)].queued;
  queued.insert(queued.end(), results, results + count);
}

int OperationResults::Take(QelOperation operation) {
  Results& results = results_[static_cast<int>(operation)];
  if (results.queued.empty()) {
    return results.standing;
  }
  const int result = results.queued.front();
  results.queued.pop_front();
  return result;
}
