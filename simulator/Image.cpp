/*
 * Does the pixel work on pictures held as plain arrays of 0x00RRGGBB values. Crop, Rotate, Scale
 * and Combine leave their sources alone and build a new Image, while the colour functions change
 * the one they are given. New pictures get their memory through Allocate, which enforces the size
 * limit, so a result that can't be made comes back empty and callers test for that. The arithmetic
 * is in integers, and divisions drop the fraction.
 */
#include "simulator/Image.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

std::uint32_t Pixel(int red, int green, int blue) {
  return (static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8) |
         static_cast<std::uint32_t>(blue);
}

int Red(std::uint32_t pixel) { return (pixel >> 16) & 0xFF; }
int Green(std::uint32_t pixel) { return (pixel >> 8) & 0xFF; }
int Blue(std::uint32_t pixel) { return pixel & 0xFF; }

int Clamp(int value) { return std::min(255, std::max(0, value)); }

}  // namespace

bool Image::Allocate(int newWidth, int newHeight, std::uint32_t fill) {
  // Emptied first, so that a refused size leaves a 0 x 0 picture and not the old one.
  pixels.clear();
  width = height = 0;
  if (newWidth <= 0 || newHeight <= 0 ||
      static_cast<long long>(newWidth) * newHeight > kLargestImagePixels) {
    return false;
  }
  pixels.assign(static_cast<std::size_t>(newWidth) * newHeight, fill);
  width = newWidth;
  height = newHeight;
  return true;
}

std::uint8_t Luma(std::uint32_t pixel) {
  // The weights add up to 1000, so white stays 255 and a grey keeps its value; pure red gives
  // 76245 / 1000 = 76.
  return static_cast<std::uint8_t>((Red(pixel) * 299 + Green(pixel) * 587 + Blue(pixel) * 114) /
                                   1000);
}

// The right and bottom edges are exclusive. An area from -10 to 50 across a picture 40 wide is cut
// to 0 to 40; one that misses the picture gives an empty Image.
Image Crop(const Image& image, const RECT& area) {
  const int left = std::max(0, static_cast<int>(area.left));
  const int top = std::max(0, static_cast<int>(area.top));
  const int right = std::min(image.width, static_cast<int>(area.right));
  const int bottom = std::min(image.height, static_cast<int>(area.bottom));
  Image part;
  if (right <= left || bottom <= top || !part.Allocate(right - left, bottom - top)) return part;
  for (int y = top; y < bottom; ++y) {
    std::copy(image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width + left,
              image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width + right,
              part.pixels.begin() + static_cast<std::ptrdiff_t>(y - top) * part.width);
  }
  return part;
}

Image Rotate(const Image& image, int angle) {
  // Any other angle, 0 included, gives an unchanged copy.
  if (angle != 90 && angle != 180 && angle != 270) return image;
  Image rotated;
  const bool turned = angle != 180;
  if (!rotated.Allocate(turned ? image.height : image.width, turned ? image.width : image.height)) {
    return rotated;
  }
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t pixel = image.at(x, y);
      if (angle == 90) {
        // The top left pixel (0, 0) goes to (height - 1, 0), the top right corner.
        rotated.at(image.height - 1 - y, x) = pixel;
      } else if (angle == 180) {
        rotated.at(image.width - 1 - x, image.height - 1 - y) = pixel;
      } else {
        rotated.at(y, image.width - 1 - x) = pixel;
      }
    }
  }
  return rotated;
}

// Width and height are those before the rotation. In a 100 x 60 picture turned by 90, the area 10,
// 5, 30, 20 (left, top, right, bottom) becomes 40, 10, 55, 30. The edges are exclusive, so there
// is no "- 1" as in Rotate.
RECT RotateArea(const RECT& area, int width, int height, int angle) {
  switch (angle) {
    case 90:
      return RECT{height - area.bottom, area.left, height - area.top, area.right};
    case 180:
      return RECT{width - area.right, height - area.bottom, width - area.left, height - area.top};
    case 270:
      return RECT{area.top, width - area.right, area.bottom, width - area.left};
    default:
      return area;
  }
}

void AdjustColours(Image& image, const ColourAdjustment& adjustment) {
  const bool neutral = adjustment.brightness == 50 && adjustment.contrast == 50 &&
                       adjustment.saturation == 50 && adjustment.extraLight == 0;
  if (neutral) return;
  // Brightness shifts by up to half the range each way; contrast scales the
  // distance from the middle grey by 0 to 2.
  std::uint8_t table[256];
  // Each channel value is worked out once here and then looked up per pixel. With brightness 60
  // and contrast 100, 100 is shifted by 25 to 125 and then moved to 128 - 6 = 122. The lamp's
  // light is added before the contrast, so it is scaled too.
  for (int v = 0; v < 256; ++v) {
    const int shifted = v + (adjustment.brightness - 50) * 255 / 100 + adjustment.extraLight;
    table[v] = static_cast<std::uint8_t>(Clamp(128 + (shifted - 128) * adjustment.contrast / 50));
  }
  for (std::uint32_t& pixel : image.pixels) {
    int red = Red(pixel), green = Green(pixel), blue = Blue(pixel);
    // Saturation moves the channels away from or towards the pixel's grey: 0 gives grey, 100
    // doubles the distance. The clamping matters, as the results are indexes into the table.
    if (adjustment.saturation != 50) {
      const int grey = Luma(pixel);
      red = Clamp(grey + (red - grey) * adjustment.saturation / 50);
      green = Clamp(grey + (green - grey) * adjustment.saturation / 50);
      blue = Clamp(grey + (blue - grey) * adjustment.saturation / 50);
    }
    pixel = Pixel(table[red], table[green], table[blue]);
  }
}

void ToGrey(Image& image) {
  for (std::uint32_t& pixel : image.pixels) {
    const int grey = Luma(pixel);
    pixel = Pixel(grey, grey, grey);
  }
}

void ToBlackAndWhite(Image& image) {
  for (std::uint32_t& pixel : image.pixels) pixel = Luma(pixel) >= 128 ? kWhite : 0;
}

Image Scale(const Image& image, int width, int height) {
  Image scaled;
  if (image.empty() || !scaled.Allocate(width, height)) return scaled;
  for (int y = 0; y < height; ++y) {
    const int top = static_cast<int>(static_cast<long long>(y) * image.height / height);
    const int bottom =
        std::max(top + 1, static_cast<int>(static_cast<long long>(y + 1) * image.height / height));
    for (int x = 0; x < width; ++x) {
      const int left = static_cast<int>(static_cast<long long>(x) * image.width / width);
      const int right =
          std::max(left + 1, static_cast<int>(static_cast<long long>(x + 1) * image.width / width));
      long long red = 0, green = 0, blue = 0;
      for (int sy = top; sy < bottom; ++sy) {
        for (int sx = left; sx < right; ++sx) {
          const std::uint32_t pixel = image.at(sx, sy);
          red += Red(pixel);
          green += Green(pixel);
          blue += Blue(pixel);
        }
      }
      const long long count = static_cast<long long>(bottom - top) * (right - left);
      scaled.at(x, y) = Pixel(static_cast<int>(red / count), static_cast<int>(green / count),
                              static_cast<int>(blue / count));
    }
  }
  return scaled;
}

Image Combine(const Image& first, const Image& second, bool sideBySide) {
  Image combined;
  const long long width = sideBySide ? static_cast<long long>(first.width) + second.width
                                     : std::max(first.width, second.width);
  const long long height = sideBySide ? std::max(first.height, second.height)
                                      : static_cast<long long>(first.height) + second.height;
  // Tested before the casts, which would otherwise cut a sum too large for int.
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
      !combined.Allocate(static_cast<int>(width), static_cast<int>(height), kWhite)) {
    return combined;
  }
  auto place = [&combined](const Image& part, int left, int top) {
    for (int y = 0; y < part.height; ++y) {
      std::copy(
          part.pixels.begin() + static_cast<std::ptrdiff_t>(y) * part.width,
          part.pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * part.width,
          combined.pixels.begin() + static_cast<std::ptrdiff_t>(top + y) * combined.width + left);
    }
  };
  if (sideBySide) {
    // Heights of 100 and 60 put the second picture 20 rows down, with white above and below it. An
    // empty picture has no rows and copies nothing.
    place(first, 0, (combined.height - first.height) / 2);
    place(second, first.width, (combined.height - second.height) / 2);
  } else {
    place(first, (combined.width - first.width) / 2, 0);
    place(second, (combined.width - second.width) / 2, first.height);
  }
  return combined;
}
