// The process's one simulator and the lock every call takes to reach it.
// The first call to come in loads the scenario that QELSIM_SCENARIO names,
// so a program that never calls a control export still plays that scenario.
#include "simulator/Simulator.h"

#include <functional>
#include <mutex>
#include <vector>

#include "simulator/Scenario.h"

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

LockedSimulator::LockedSimulator() : lock_(SimulatorMutex()), simulator_(TheSimulator()) {
  if (!simulator_.environmentLoaded_) {
    simulator_.environmentLoaded_ = true;
    LoadEnvironmentScenario(simulator_);
  }
}

LockedSimulator::~LockedSimulator() {
  std::vector<std::function<void()>> actions;
  actions.swap(simulator_.later_);
  lock_.unlock();
  for (const std::function<void()>& action : actions) {
    try {
      action();
    } catch (...) {
    }
  }
}

HWND TakeVideoWindowForUnload() {
  std::lock_guard<std::mutex> lock(SimulatorMutex());
  DeviceState& device = TheSimulator().device;
  HWND& held = device.videoWindow != nullptr ? device.videoWindow : device.stoppedVideoWindow;
  const HWND video = held;
  held = nullptr;
  return video;
}
