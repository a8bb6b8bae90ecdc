// One frame of the live video: the plug-in window's client area, children
// included (the SDK's video), read from the screen and encoded as JPEG by
// the Windows Imaging Component. On the window thread, which keeps one
// encoder (and COM) for all frames.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

namespace bridge {

class FrameEncoder {
 public:
  FrameEncoder();
  ~FrameEncoder();
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  // The window's picture as JPEG bytes; false when the window is gone or
  // has no area, or the codec failed.
  bool Capture(HWND window, std::string* jpeg, int* width, int* height);

 private:
  bool Encode(int width, int height, std::string* jpeg);

  bool comStarted_ = false;
  IWICImagingFactory* factory_ = nullptr;
  std::vector<BYTE> pixels_;  // top-down 32-bit BGRX rows of the last capture
};

}  // namespace bridge
