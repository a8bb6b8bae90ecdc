#include "simulator/Simulator.h"

#include "simulator/SimulatorControl.h"

namespace {

// Neither is ever destroyed: a call that arrives while the process unloads
// its DLLs (from another DLL's static destructor, say) still finds both.
std::mutex& SimulatorMutex() {
  static std::mutex* const mutex = new std::mutex;
  return *mutex;
}

Simulator& TheSimulator() {
  static Simulator* const simulator = new Simulator;
  return *simulator;
}

}  // namespace

void Simulator::Reset() {
  results.Reset();
  data = SimulatedData{};
  journal.Clear();
}

int Simulator::Call(QelOperation operation, const JournalArguments& arguments) {
  journal.Append(OperationName(operation), arguments);
  return results.Take(operation);
}

void Simulator::Note(const char* operation, const JournalArguments& arguments) {
  journal.Append(operation, arguments);
}

bool Simulator::TextsUnterminated() const {
  return (data.misbehaviour & kQelSimUnterminatedTexts) != 0;
}

LockedSimulator::LockedSimulator() : lock_(SimulatorMutex()), simulator_(TheSimulator()) {}

int AnswerCall(QelOperation operation, const JournalArguments& arguments) {
  return LockedSimulator()->Call(operation, arguments);
}
