// A PNG file decoded by the Windows Imaging Component, for checking the
// console's screenshots.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct DecodedPng {
  bool ok = false;
  std::string error;
  unsigned width = 0;
  unsigned height = 0;
  std::vector<uint8_t> bgra;  // top-down rows, four bytes a pixel

  COLORREF PixelAt(unsigned x, unsigned y) const;
};

// Fails unless the file is a PNG (by its container, not its name).
DecodedPng DecodePng(const std::wstring& path);
