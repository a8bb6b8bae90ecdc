#include "simulator/CameraFrame.h"

#include <algorithm>

namespace {

RECT CutArea(const CameraSettings& settings, int width, int height) {
  RECT area = PageArea(width, height);
  if (settings.cutType == kCutPageWithMargin) {
    const int margin = height * 3 / 100;
    area = RECT{std::max(0, static_cast<int>(area.left) - margin),
                std::max(0, static_cast<int>(area.top) - margin),
                std::min(width, static_cast<int>(area.right) + margin),
                std::min(height, static_cast<int>(area.bottom) + margin)};
  }
  return area;
}

void ApplyColours(const CameraSettings& settings, Image& image) {
  ColourAdjustment adjustment;
  adjustment.brightness = settings.imageProperties[kImageBrightness];
  adjustment.contrast = settings.imageProperties[kImageContrast];
  adjustment.saturation = settings.imageProperties[kImageSaturation];
  adjustment.extraLight = settings.deviceProperties[kDeviceLamp] != 0 ? 24 : 0;
  AdjustColours(image, adjustment);
  if (settings.colourMode == kGrey) ToGrey(image);
  if (settings.colourMode == kBlackAndWhite) ToBlackAndWhite(image);
}

}  // namespace

void RotatedSize(const CameraSettings& settings, int* width, int* height) {
  const bool turned = settings.angle == 90 || settings.angle == 270;
  *width = turned ? settings.height : settings.width;
  *height = turned ? settings.width : settings.height;
}

bool MakeStillImage(const CameraSettings& settings, const SceneMoment& moment, Image* image) {
  Image scene;
  if (!RenderScene(settings.width, settings.height, moment, &scene)) return false;
  if (settings.cutType != kNoCut) {
    scene = Crop(scene, CutArea(settings, settings.width, settings.height));
  }
  *image = Rotate(scene, settings.angle);
  if (image->empty()) return false;
  ApplyColours(settings, *image);
  return true;
}

void FitFrame(const CameraSettings& settings, int maxWidth, int maxHeight, int* width,
              int* height) {
  int rotatedWidth = 0, rotatedHeight = 0;
  RotatedSize(settings, &rotatedWidth, &rotatedHeight);
  *width = std::max(1, maxWidth);
  *height = static_cast<int>(static_cast<long long>(*width) * rotatedHeight / rotatedWidth);
  if (*height > maxHeight) {
    *height = std::max(1, maxHeight);
    *width = static_cast<int>(static_cast<long long>(*height) * rotatedWidth / rotatedHeight);
  }
  *width = std::max(1, *width);
  *height = std::max(1, *height);
}

bool MakeVideoFrame(const CameraSettings& settings, const SceneMoment& moment, int width,
                    int height, Image* image, RECT* cutArea) {
  const bool turned = settings.angle == 90 || settings.angle == 270;
  const int sceneWidth = turned ? height : width;
  const int sceneHeight = turned ? width : height;
  Image scene;
  if (!RenderScene(sceneWidth, sceneHeight, moment, &scene)) return false;
  *cutArea = settings.cutType == kNoCut ? RECT{0, 0, 0, 0}
                                        : RotateArea(CutArea(settings, sceneWidth, sceneHeight),
                                                     sceneWidth, sceneHeight, settings.angle);
  *image = Rotate(scene, settings.angle);
  if (image->empty()) return false;
  ApplyColours(settings, *image);
  return true;
}
