// The camera's picture settings, as the setters leave them, and the ranges
// the setters accept (the table in README.md).
#pragma once

#include <vector>

struct SimulatedResolution {
  int width;
  int height;
};

// Image properties (Qel_SetImageProperty), in the order of their numbers.
enum ImageProperty : int {
  kImageBrightness,
  kImageContrast,
  kImageSaturation,
  kImageJpegQuality,
  kImagePropertyCount
};
// Device properties (Qel_SetDeviceProperty), in the order of their numbers.
enum DeviceProperty : int { kDeviceFrameRate, kDeviceAutoFocus, kDeviceLamp, kDevicePropertyCount };

enum ColourMode : int { kColour, kGrey, kBlackAndWhite };
enum CutType : int { kNoCut, kCutPage, kCutPageWithMargin };

struct CameraSettings {
  int width = 1600;
  int height = 1200;
  int angle = 0;  // clockwise
  int cutType = kNoCut;
  int colourMode = kColour;
  int imageProperties[kImagePropertyCount] = {50, 50, 50, 85};
  int deviceProperties[kDevicePropertyCount] = {15, 1, 0};
};

// The resolutions a new simulator offers, smallest first.
std::vector<SimulatedResolution> DefaultResolutions();

// Each setter's check: 0 when the value is accepted, else the error code of
// its refusal (the settings are then left as they are).
int SetResolution(CameraSettings& settings, const std::vector<SimulatedResolution>& offered,
                  int width, int height);
int SetAngle(CameraSettings& settings, int angle);
int SetCutType(CameraSettings& settings, int type);
int SetColourMode(CameraSettings& settings, int mode);
int SetImageProperty(CameraSettings& settings, int property, int value);
int SetDeviceProperty(CameraSettings& settings, int property, int value);
