#include "host/WindowPixels.h"

#include <cstring>

namespace host {

bool CaptureWindowPixels(HWND window, int* width, int* height, std::vector<uint8_t>* bgrx) {
  return CaptureWindowPixels(window, 0, 0, width, height, bgrx);
}

bool CaptureWindowPixels(HWND window, int toWidth, int toHeight, int* width, int* height,
                         std::vector<uint8_t>* bgrx) {
  RECT client;
  if (!IsWindow(window) || !GetClientRect(window, &client)) return false;
  const int windowWidth = client.right - client.left;
  const int windowHeight = client.bottom - client.top;
  if (windowWidth <= 0 || windowHeight <= 0) return false;
  const bool scaled = toWidth > 0 && toHeight > 0 && (toWidth != windowWidth || toHeight != windowHeight);
  const int w = scaled ? toWidth : windowWidth;
  const int h = scaled ? toHeight : windowHeight;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC windowDc = GetDCEx(window, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  HDC memoryDc = windowDc != nullptr ? CreateCompatibleDC(windowDc) : nullptr;
  HBITMAP bitmap = memoryDc != nullptr
                       ? CreateDIBSection(memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                       : nullptr;
  bool copied = false;
  if (bitmap != nullptr) {
    HGDIOBJ previous = SelectObject(memoryDc, bitmap);
    if (scaled) {
      SetStretchBltMode(memoryDc, HALFTONE);
      SetBrushOrgEx(memoryDc, 0, 0, nullptr);
      copied = StretchBlt(memoryDc, 0, 0, w, h, windowDc, 0, 0, windowWidth, windowHeight, SRCCOPY) != 0;
    } else {
      copied = BitBlt(memoryDc, 0, 0, w, h, windowDc, 0, 0, SRCCOPY) != 0;
    }
    GdiFlush();
    if (copied) {
      bgrx->resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
      std::memcpy(bgrx->data(), bits, bgrx->size());
      *width = w;
      *height = h;
    }
    SelectObject(memoryDc, previous);
    DeleteObject(bitmap);
  }
  if (memoryDc != nullptr) DeleteDC(memoryDc);
  if (windowDc != nullptr) ReleaseDC(window, windowDc);
  return copied;
}

}  // namespace host
