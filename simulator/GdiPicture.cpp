/*
 * Lets a caller's function paint on a memory bitmap and copies the result into an Image. The
 * bitmap and its device context live only during the call, so draw must not keep the HDC.
 */
#include "simulator/GdiPicture.h"

#include <cstring>

bool DrawPicture(int width, int height, const std::function<void(HDC)>& draw, Image* image) {
  if (!image->Allocate(width, height)) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap =
      dc != nullptr ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (bitmap == nullptr || bits == nullptr) {
    if (dc != nullptr) DeleteDC(dc);
    // Keeps a failed call from leaving a blank picture of full size.
    image->Allocate(0, 0);
    return false;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  draw(dc);
  // GDI may batch its drawing, so it is flushed before the bits are read directly.
  GdiFlush();
  std::memcpy(image->pixels.data(), bits, image->pixels.size() * sizeof(std::uint32_t));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  // GDI leaves the fourth byte as it likes; a pixel's value is its colour alone.
  for (std::uint32_t& pixel : image->pixels) pixel &= 0xFFFFFF;
  return true;
}
