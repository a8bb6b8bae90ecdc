// What the benchmarks share: a clock, the best of several runs, a
// reproducible random sequence, the memory counters, and whether every goal
// was met.
#pragma once

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <functional>

namespace bench {

inline double Now() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Best of several runs: the least disturbed one.
inline double BestSeconds(int runs, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const double start = Now();
    work();
    best = std::min(best, Now() - start);
  }
  return best;
}

inline unsigned int Random(unsigned int& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// The process's memory counters now (GetProcessMemoryInfo).
inline PROCESS_MEMORY_COUNTERS_EX MemoryNow() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof(counters));
  return counters;
}

// Cleared by the first goal that is missed; the program's exit code.
inline bool allGoalsMet = true;

}  // namespace bench
