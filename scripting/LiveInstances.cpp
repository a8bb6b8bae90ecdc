#include "scripting/LiveInstances.h"

#include <map>

namespace {

// Few instances live at once; the map never holds a destroyed one.
std::map<NPP, uint32_t>& Live() {
  static std::map<NPP, uint32_t> live;
  return live;
}
uint32_t lastNumber = 0;

}  // namespace

void MarkInstanceLive(NPP instance) {
  if (instance == nullptr) return;
  if (++lastNumber == 0) ++lastNumber;  // 0 stays "not live"
  Live()[instance] = lastNumber;
}

void MarkInstanceGone(NPP instance) { Live().erase(instance); }

uint32_t InstanceNumberOf(NPP instance) {
  auto found = Live().find(instance);
  return found == Live().end() ? 0 : found->second;
}

bool IsInstanceLive(NPP instance, uint32_t number) {
  return number != 0 && InstanceNumberOf(instance) == number;
}
