#include "simulator/CameraSettings.h"

#include "simulator/SimulatorControl.h"

namespace {

struct Range {
  int low;
  int high;
};

constexpr Range kImagePropertyRanges[kImagePropertyCount] = {
    {0, 100}, {0, 100}, {0, 100}, {10, 100}};
constexpr Range kDevicePropertyRanges[kDevicePropertyCount] = {{1, 30}, {0, 1}, {0, 1}};

// A size that a capture can be made at: larger ones could not be held in
// memory, and a list given by a test may hold anything.
constexpr int kSmallestSide = 16;
constexpr int kLargestSide = 8192;

}  // namespace

std::vector<SimulatedResolution> DefaultResolutions() {
  return {{640, 480},   {800, 600},   {1024, 768},  {1280, 720}, {1280, 960},
          {1600, 1200}, {1920, 1080}, {2048, 1536}, {2592, 1944}};
}

int SetResolution(CameraSettings& settings, const std::vector<SimulatedResolution>& offered,
                  int width, int height) {
  if (width < kSmallestSide || width > kLargestSide || height < kSmallestSide ||
      height > kLargestSide) {
    return kQelSimResolutionNotOffered;
  }
  for (const SimulatedResolution& resolution : offered) {
    if (resolution.width == width && resolution.height == height) {
      settings.width = width;
      settings.height = height;
      return 0;
    }
  }
  return kQelSimResolutionNotOffered;
}

int SetAngle(CameraSettings& settings, int angle) {
  if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return kQelSimBadAngle;
  settings.angle = angle;
  return 0;
}

int SetCutType(CameraSettings& settings, int type) {
  if (type < kNoCut || type > kCutPageWithMargin) return kQelSimBadCutType;
  settings.cutType = type;
  return 0;
}

int SetColourMode(CameraSettings& settings, int mode) {
  if (mode < kColour || mode > kBlackAndWhite) return kQelSimBadColourMode;
  settings.colourMode = mode;
  return 0;
}

int SetImageProperty(CameraSettings& settings, int property, int value) {
  if (property < 0 || property >= kImagePropertyCount) return kQelSimUnknownImageProperty;
  const Range range = kImagePropertyRanges[property];
  if (value < range.low || value > range.high) return kQelSimBadImagePropertyValue;
  settings.imageProperties[property] = value;
  return 0;
}

int SetDeviceProperty(CameraSettings& settings, int property, int value) {
  if (property < 0 || property >= kDevicePropertyCount) return kQelSimUnknownDeviceProperty;
  const Range range = kDevicePropertyRanges[property];
  if (value < range.low || value > range.high) return kQelSimBadDevicePropertyValue;
  settings.deviceProperties[property] = value;
  return 0;
}
