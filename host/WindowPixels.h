// What is on the screen in a window: its client area read from its device
// context, so that its children's pixels (the camera's video) are in it as
// they are shown.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace host {

// Top-down rows of 32-bit BGRX pixels, width * 4 bytes a row. False for a
// window that is gone, has no area or cannot be read.
bool CaptureWindowPixels(HWND window, int* width, int* height, std::vector<uint8_t>* bgrx);
// The same, scaled to toWidth by toHeight (smoothed, as text stays
// readable); the window's own size where either is 0.
bool CaptureWindowPixels(HWND window, int toWidth, int toHeight, int* width, int* height,
                         std::vector<uint8_t>* bgrx);

}  // namespace host
