// The pixels of a window's client area as the screen shows them (BitBlt
// from its device context), as 0x00RRGGBB, row by row; empty for a window
// without a client area.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace testing_util {

inline std::vector<std::uint32_t> WindowPixels(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  std::vector<std::uint32_t> pixels;
  if (client.right <= 0 || client.bottom <= 0) return pixels;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = client.right;
  info.bmiHeader.biHeight = -client.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* first = static_cast<const std::uint32_t*>(bits);
  pixels.assign(first, first + static_cast<std::size_t>(client.right) * client.bottom);
  for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return pixels;
}

}  // namespace testing_util
