// Frames of the live video encoded as JPEG by the Windows Imaging
// Component, on the thread that made the encoder (it starts COM there and
// keeps one factory for all frames).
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

  // `bgrx`, top-down 32-bit BGRX rows, as JPEG bytes; false when the codec
  // failed.
  bool Encode(const std::vector<BYTE>& bgrx, int width, int height, std::string* jpeg);

 private:
  bool comStarted_ = false;
  IWICImagingFactory* factory_ = nullptr;
};

}  // namespace bridge
