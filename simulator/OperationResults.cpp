#include "simulator/OperationResults.h"

void OperationResults::Reset() { results_.fill(Results{}); }

void OperationResults::SetStanding(QelOperation operation, const ForcedResult& result) {
  results_[static_cast<int>(operation)].standing = result;
}

void OperationResults::Queue(QelOperation operation, const ForcedResult& result) {
  results_[static_cast<int>(operation)].queued.push_back(result);
}

ForcedResult OperationResults::Take(QelOperation operation) {
  Results& results = results_[static_cast<int>(operation)];
  if (results.queued.empty()) {
    return results.standing;
  }
  const ForcedResult result = results.queued.front();
  results.queued.pop_front();
  return result;
}
