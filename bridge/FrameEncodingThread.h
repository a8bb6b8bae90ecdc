// The live video's JPEG encoding, on a thread of its own: encoding a large
// frame takes several times as long as reading the window, and done on the
// window thread it would hold the plug-in's calls, the camera's painting and
// the next frame's read. Frames are encoded one at a time, in the order
// given; a few may wait, no more, so that a slow encoder drops frames
// rather than sending old ones late.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bridge {

class FrameEncodingThread {
 public:
  // Given the JPEG bytes, or null when the frame was not encoded (the codec
  // failed, or the thread ended first). On the encoding thread.
  using Encoded = std::function<void(const std::string* jpeg)>;

  static constexpr size_t kMostWaiting = 4;

  FrameEncodingThread();
  // Frames still waiting are given null.
  ~FrameEncodingThread();
  FrameEncodingThread(const FrameEncodingThread&) = delete;
  FrameEncodingThread& operator=(const FrameEncodingThread&) = delete;

  // `bgrx`: top-down 32-bit BGRX rows. false, and `encoded` never called,
  // when kMostWaiting frames wait already.
  bool Encode(std::vector<uint8_t> bgrx, int width, int height, Encoded encoded);
  // A buffer of a frame encoded before, to read the next one into: a large
  // frame's pixels are megabytes, taken afresh 30 times a second otherwise.
  // Empty when none is spare.
  std::vector<uint8_t> SpareBuffer();

 private:
  struct Frame {
    std::vector<uint8_t> bgrx;
    int width = 0;
    int height = 0;
    Encoded encoded;
  };
  void Run();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Frame> waiting_;
  std::vector<std::vector<uint8_t>> spare_;  // at most kMostWaiting + 1
  bool ending_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace bridge
