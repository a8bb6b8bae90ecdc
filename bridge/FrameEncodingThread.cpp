#include "bridge/FrameEncodingThread.h"

#include "bridge/FrameEncoder.h"

namespace bridge {

FrameEncodingThread::FrameEncodingThread() : thread_([this] { Run(); }) {}

FrameEncodingThread::~FrameEncodingThread() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

bool FrameEncodingThread::Encode(std::vector<uint8_t> bgrx, int width, int height, Encoded encoded) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (ending_ || waiting_.size() >= kMostWaiting) return false;
    waiting_.push_back(Frame{std::move(bgrx), width, height, std::move(encoded)});
  }
  wake_.notify_one();
  return true;
}

std::vector<uint8_t> FrameEncodingThread::SpareBuffer() {
  std::lock_guard<std::mutex> hold(lock_);
  if (spare_.empty()) return std::vector<uint8_t>();
  std::vector<uint8_t> buffer = std::move(spare_.back());
  spare_.pop_back();
  return buffer;
}

void FrameEncodingThread::Run() {
  FrameEncoder encoder;  // made here: COM and the codec belong to this thread
  std::string jpeg;
  for (;;) {
    Frame frame;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return ending_ || !waiting_.empty(); });
      if (ending_) break;
      frame = std::move(waiting_.front());
      waiting_.pop_front();
    }
    const bool made = encoder.Encode(frame.bgrx, frame.width, frame.height, &jpeg);
    frame.encoded(made ? &jpeg : nullptr);
    std::lock_guard<std::mutex> hold(lock_);
    if (spare_.size() <= kMostWaiting) spare_.push_back(std::move(frame.bgrx));
  }
  std::deque<Frame> left;
  {
    std::lock_guard<std::mutex> hold(lock_);
    left.swap(waiting_);
  }
  for (Frame& frame : left) frame.encoded(nullptr);
}

}  // namespace bridge
