// A picture in memory and the pixel work the camera does on it: cropping,
// rotating, colour adjustments, scaling and placing two side by side.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// 32-bit pixels 0x00RRGGBB (blue in the lowest byte, as in a 32-bit DIB),
// top row first, rows without padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  // false when the size is not positive or too large to hold; the pixels
  // are then left empty.
  bool Allocate(int newWidth, int newHeight, std::uint32_t fill = 0);
  bool empty() const { return pixels.empty(); }
  std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The pixel count above which no picture is made: 64 megapixels, far beyond
// any camera resolution, is what a merge of two large files may reach.
constexpr long long kLargestImagePixels = 64LL * 1024 * 1024;

// The part of image inside area, which is clipped to the image first.
Image Crop(const Image& image, const RECT& area);
// Rotated clockwise by 0, 90, 180 or 270 degrees.
Image Rotate(const Image& image, int angle);
// Where area of a picture of width x height lies after Rotate.
RECT RotateArea(const RECT& area, int width, int height, int angle);

struct ColourAdjustment {
  int brightness = 50;  // 0 to 100 each, 50 leaves the picture as it is
  int contrast = 50;
  int saturation = 50;
  int extraLight = 0;  // added to every channel (the lamp)
};
void AdjustColours(Image& image, const ColourAdjustment& adjustment);
void ToGrey(Image& image);
// Grey, then every pixel black or white at the middle grey.
void ToBlackAndWhite(Image& image);

// The image scaled to width x height, each pixel the average of the area
// it covers.
Image Scale(const Image& image, int width, int height);
// The two pictures in one on a white ground: side by side (first on the
// left), or one above the other (first on top), each centred across.
Image Combine(const Image& first, const Image& second, bool sideBySide);

std::uint8_t Luma(std::uint32_t pixel);
