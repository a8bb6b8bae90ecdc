// bench_capture.exe: what the virtual camera keeps of each capture. A long
// demo or a day of trials captures thousands of images; the memory the
// process holds after 10,000 captures should be what it holds after 1,000.
// The page captures into a rotating set of 2,000 files, as a counter names
// its scans, so that names come back. Prints the growth per call: the bytes
// in use on the C runtime's heap (which the virtual camera and this program
// share), from the 1,000th to the 10,000th capture, divided by 9,000; goal
// 0 (under one byte a call). Exit code 1 when missed. About two minutes.
// The simulator's journal of calls keeps the latest million characters or
// so, by design: it is filled to that bound first, with captures of a
// device that does not exist (lines as long, nothing captured), so that
// what is measured is what a capture keeps beyond it.
#include <windows.h>

#include <malloc.h>

#include <cstdio>
#include <string>

#include "bench/BenchTiming.h"
#include "commands/sdk/QelCameraInterface.h"
#include "tests/util/TempFolder.h"

namespace {

using bench::allGoalsMet;

// What the heap's blocks in use hold: the process's own counters grow in
// the allocator's large steps and say nothing of a few bytes a call.
size_t HeapBytesInUse() {
  _HEAPINFO entry = {};
  size_t used = 0;
  while (_heapwalk(&entry) == _HEAPOK) {
    if (entry._useflag == _USEDENTRY) used += entry._size;
  }
  return used;
}

// Prints the growth per capture from the 1,000th to the 10,000th, path(i)
// naming each.
template <typename PathOf>
void ReportGrowthPerCapture(const char* what, PathOf pathOf) {
  constexpr int kFirst = 1000;
  constexpr int kLast = 10000;
  size_t atFirst = 0;
  for (int i = 1; i <= kLast; ++i) {
    if (Qel_CaptureImage(0, pathOf(i).c_str()) != 1) {
      std::printf("capture %d failed\n", i);
      allGoalsMet = false;
      return;
    }
    if (i == kFirst) atFirst = HeapBytesInUse();
  }
  const double growth = (static_cast<double>(HeapBytesInUse()) - static_cast<double>(atFirst)) / (kLast - kFirst);
  const bool met = growth < 1.0;
  allGoalsMet = allGoalsMet && met;
  std::printf("%-56s %8.1f bytes a call (goal 0) %s\n", what, growth, met ? "met" : "MISSED");
}

}  // namespace

int main() {
  testing_util::TempFolder folder;
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
  if (Qel_InitDevice() < 1 || Qel_StartDevice(0, window) != 1) {
    std::printf("the virtual camera did not start\n");
    return 2;
  }
  Qel_SetResolution(0, 640, 480);  // the smallest offered: a still costs least
  std::printf("virtual camera captures, code page %u\n", GetACP());
  const auto pathOf = [&](int i) { return folder / (L"scan" + std::to_wstring(1000 + i % 2000) + L".jpg"); };
  for (int i = 0; i < 15000; ++i) Qel_CaptureImage(1, pathOf(i).c_str());
  ReportGrowthPerCapture("heap growth per capture, 2,000 files in turn", pathOf);
  Qel_StopDevice(0);
  Qel_ReleaseDevice();
  DestroyWindow(window);
  return allGoalsMet ? 0 : 1;
}
