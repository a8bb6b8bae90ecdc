#include "bridge/net/RefusalMemory.h"

namespace bridge {
namespace net {

std::string RefusalMemory::Note(const std::string& key, const std::string& line) {
  if (told_.count(key) != 0) return std::string();
  if (told_.size() < capacity_) {
    told_.insert(key);
    return line;
  }
  ++suppressed_;
  if (suppressed_ < nextReport_) return std::string();
  nextReport_ *= 10;
  return std::to_string(suppressed_) + " further refusals not logged one by one (the " +
         std::to_string(capacity_) + " origins remembered are told already); the latest: " + line;
}

}  // namespace net
}  // namespace bridge
