// Which refusals the bridge's log has told already: one line per refused
// origin (and Host), however often a page retries, in a memory of a fixed
// size. Once it is full, further origins are counted, not remembered, and
// the count goes into the log at 1, 10, 100, ... so that a program that
// tries thousands of origins can neither fill the memory nor the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace bridge {
namespace net {

class RefusalMemory {
 public:
  explicit RefusalMemory(std::size_t capacity = 256) : capacity_(capacity) {}

  // The line to write for a refusal of `key`, or "" when it was told
  // already or is one of the counted ones between two powers of ten.
  std::string Note(const std::string& key, const std::string& line);
  std::uint64_t Suppressed() const { return suppressed_; }

 private:
  std::size_t capacity_;
  std::set<std::string> told_;
  std::uint64_t suppressed_ = 0;
  std::uint64_t nextReport_ = 1;
};

}  // namespace net
}  // namespace bridge
