// The pixels of a window's client area as the screen shows them, as
// 0x00RRGGBB, row by row; empty for a window without a client area.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/WindowPixels.h"

namespace testing_util {

inline std::vector<std::uint32_t> WindowPixels(HWND window) {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgrx;
  std::vector<std::uint32_t> pixels;
  if (!host::CaptureWindowPixels(window, &width, &height, &bgrx)) return pixels;
  pixels.resize(bgrx.size() / 4);
  std::memcpy(pixels.data(), bgrx.data(), pixels.size() * 4);
  for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
  return pixels;
}

}  // namespace testing_util
