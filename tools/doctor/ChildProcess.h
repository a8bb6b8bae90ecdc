// A program run as a child process with a time limit, its standard output
// (and error) read back whole: for the checks that might crash or hang the
// process that runs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace doctor {

struct ChildRun {
  bool started = false;
  std::string startError;  // why it did not start
  bool timedOut = false;   // still running at the limit: it was ended
  uint32_t exitCode = 0;
  std::string output;      // the bytes of its standard output and error
};

// Runs program with the arguments and waits at most timeLimitMs for it.
ChildRun RunChild(const std::wstring& program, const std::vector<std::wstring>& arguments,
                  unsigned timeLimitMs);

}  // namespace doctor
