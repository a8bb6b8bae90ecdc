// Image files as the tests look at them, through WIC on their own: the
// container, the frames and their sizes, the first frame's pixels.
#pragma once

#include <windows.h>
#include <wincodec.h>  // after windows.h

#include <cstdint>
#include <string>
#include <vector>

struct FrameSize {
  unsigned width;
  unsigned height;
  bool operator==(const FrameSize& other) const {
    return width == other.width && height == other.height;
  }
};

struct ImageFile {
  bool decoded = false;
  GUID container = GUID_NULL;
  std::vector<FrameSize> frames;
  std::vector<std::uint32_t> pixels;  // frame 0 as 0x00RRGGBB, top row first
};

ImageFile InspectImage(const std::wstring& path);
// Writes a picture of width x height whose pixels come from colour(x, y)
// (0x00RRGGBB), in the format of the path's extension (.png or .bmp).
bool WriteTestImage(const std::wstring& path, int width, int height,
                    std::uint32_t (*colour)(int x, int y));
// How many different pixel values there are, up to limit.
std::size_t DistinctColours(const std::vector<std::uint32_t>& pixels, std::size_t limit = 64);
